#pragma once

// The floating form of a readout slot: it hosts one readout, binds it to a
// script object through generated script functions, and turns the readout's
// console, while editable, into an interactive Python prompt.

#include <cstdint>
#include <string>
#include <vector>

#include "forms/floating_form.h"
#include "forms/glue_binding.h"
#include "readout/tavik_readout.h"
#include "widgets/app_palette.h"
#include "widgets/controls.h"

namespace tavik {

class TDataModulePython;

class TFormReadout : public TFloatingForm {
 public:
  // palette is the main window's palette (may be null); it must outlive the
  // form.
  TFormReadout(ShellServices& shell, const ui::LogicalPalette* palette);
  ~TFormReadout() override;

  // The object id: Tags 16 to 25 are readout slots 1 to 10.
  int32_t Tag() const { return tag_; }
  void SetTag(int32_t tag) { tag_ = tag; }
  // "Readout" followed by Tag − 15.
  std::string Prefix() const;

  virtual void InvertColor(bool inverted);
  // Bind and Unbind act only on the readout slots (kNotAvailable otherwise).
  int32_t Bind(const std::string& objectExpression);
  int32_t Unbind();

  void SetBorderVisible(bool visible) { Shape1->SetVisible(visible); }
  // The palette the form shows its pictures with: the main window's.
  const ui::LogicalPalette* Palette() const { return palette_; }

  // The console's prompt for the next line: ">>> " or "... ".
  const std::string& Prompt() const { return prompt_; }

  // Handlers of the readout's events.
  void TavikReadout1LabelClick(QWidget* sender, int32_t n);
  void TavikReadout1GridClick();
  void TavikReadout1GridDblClick();
  // A key pressed in the console; true when it was handled (and swallowed).
  bool ConsoleKeyPress(int key);

  ui::TShape* Shape1;
  TTavikReadout* TavikReadout1;

 private:
  void FormCreate();
  bool HasReadoutTag() const;
  // Runs what the console's last line asks for and shows the next prompt.
  void RunPromptLine(TDataModulePython& module);
  void CallEvent(size_t function, const std::vector<int32_t>& arguments);

  const ui::LogicalPalette* palette_;
  int32_t tag_ = 0;
  GlueBinding glue_;
  std::string prompt_ = ">>> ";
};

// The six script lines Bind runs for a prefix and an object expression.
std::vector<std::string> ReadoutGlueLines(const std::string& prefix, const std::string& object);

}  // namespace tavik
