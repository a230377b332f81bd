#pragma once

// The base of the view forms: a borderless form with one or two graph panels,
// each with an optional notes area that a script draws, and the binding of
// the form to a script object through generated script functions.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

#include "forms/floating_form.h"
#include "forms/glue_binding.h"
#include "widgets/app_palette.h"
#include "widgets/canvas.h"
#include "widgets/controls.h"
#include "widgets/paint_box.h"

namespace tavik {

class TDataModulePython;

class TFormView : public TFloatingForm {
 public:
  // palette is the main window's palette, selected when the notes are shown
  // (may be null); it must outlive the form.
  TFormView(ShellServices& shell, const ui::LogicalPalette* palette) : TFormView(shell, palette, {}) {}
  ~TFormView() override;

  // The object id: Tags 6 to 15 are view slots 1 to 10.
  int32_t Tag() const { return tag_; }
  void SetTag(int32_t tag) { tag_ = tag; }
  // "View" followed by Tag − 5.
  std::string Prefix() const;

  virtual void SetGraphNum(int32_t count);
  virtual void SetBorderColor(const std::string& colorName);
  virtual void InvertColor(bool inverted);
  // Binds the base functions (Activate, DrawNotes) and the derived form's
  // events in one go; kNotAvailable outside the view slots.
  int32_t Bind(const std::string& objectExpression);
  int32_t Unbind();
  // The script lines Bind runs.
  std::vector<std::string> GlueLines(const std::string& objectExpression) const {
    return glue_.Lines(Prefix(), objectExpression);
  }

  int32_t GraphNum() const { return graphCount_; }
  bool BorderVisible() const { return borderVisible_; }
  void SetBorderVisible(bool visible);
  // Docks the notes area of graph 1 or 2 at a side ("Top", "Bottom", "Left",
  // "Right", any case; other texts keep the side); size 0 hides it, a
  // positive size sets its depth and shows it, a negative size changes only
  // the side.
  void SetNotesPixelAlign(int32_t graph, const std::string& align, int32_t size);
  // Lets the script draw the notes area of graph 1 or 2 again.
  void DrawNotes(int32_t graph);

  // Runs the Activate script function and the view-activate event.
  virtual void FormActivate();
  // The screen's palette changed: every visible notes area is drawn again,
  // graph 2 first.
  virtual void PaletteChanged();

  // The parts of the form.
  ui::TBevel* Bevel1;
  ui::TBevel* Bevel2;
  ui::TPanel* PanelBorder;
  ui::TPanel* PanelGraph1;
  ui::TPanel* PanelGraph2;
  ui::TPaintBox* PaintBoxNotes1;
  ui::TPaintBox* PaintBoxNotes2;

  // The notes bitmap of graph 1 or 2 (what the script drew last).
  const QImage& NotesBitmap(int32_t graph) const { return notes_[graph == 2 ? 1 : 0].bitmap; }

 protected:
  // A derived form with events of its own: one function per row of the
  // table, bound together with the base functions.
  TFormView(ShellServices& shell, const ui::LogicalPalette* palette, std::vector<GlueEvent> events);

  bool event(QEvent* event) override;
  const GlueBinding& Glue() const { return glue_; }

  // The data module, null when none exists.
  static TDataModulePython* Module();
  bool HasViewTag() const { return tag_ >= 6 && tag_ <= 15; }
  const ui::LogicalPalette* AppPalette() const { return palette_; }
  // The panel of graph 1 or 2.
  ui::TPanel* GraphPanel(int32_t graph) const { return graph == 2 ? PanelGraph2 : PanelGraph1; }

 private:
  struct Notes {
    QImage bitmap;
    ui::TCanvas canvas;
    ui::TPaintBox* box = nullptr;
  };

  void FormResize();
  void PanelBorderResize();
  void PanelGraphResize(int32_t graph);
  void ShowNotes(int32_t graph);
  Notes* NotesOf(int32_t graph);

  const ui::LogicalPalette* palette_;
  int32_t tag_ = 0;
  int32_t graphCount_ = 1;
  bool borderVisible_ = false;
  GlueBinding glue_;
  std::array<Notes, 2> notes_;
  ui::TCanvas::State saved_;
};

}  // namespace tavik
