#pragma once

// The text component of a text view: a marker line on top (title, marker
// and reference labels) and a coloured plain-text editor with an optional
// one-pixel border below it. Read-only, it holds no text of its own: when it
// must be repainted it empties itself and fires OnDraw so that the script
// writes the text again.

#include <cstdint>
#include <functional>
#include <string>

#include <QWidget>

#include "widgets/color_text_edit.h"
#include "widgets/controls.h"

namespace tavik {

class TTavikText : public ui::TPanel {
 public:
  explicit TTavikText(QWidget* parent);

  bool ReadOnly() const { return readOnly_; }
  // Font size, key and scroll-bar rules of the edit style for the new mode.
  void SetReadOnly(bool readOnly);
  // The look of the editor: "Courier New" in white, size 11 read-only and 12
  // editable, selection shown without the focus, plain text, no tab stop;
  // read-only: a vertical scroll bar always shown and word wrap; editable:
  // both scroll bars as needed and no wrap.
  void ApplyEditStyle();

  std::function<void()> OnDraw;

  // Content. SetRTF loads the text line by line (each line followed by a
  // line break); SetText takes it exactly. Both put the caret at the start
  // and new text in the default colour without style.
  void SetRTF(const std::string& text);
  void SetText(const std::string& text);
  std::string GetText() const { return Editor->Text(); }
  // Colours (by name, with or without "cl"; empty for the default colour; a
  // name that is no colour keeps the colour) and styles ("B", "I", "U", "S"
  // anywhere; none of them removes every style) length characters from
  // start; the caret and the selection stay.
  void SetAttribute(int32_t start, int32_t length, const std::string& colorName, const std::string& style);
  void SetSelPosition(int32_t start, int32_t length);
  void ScrollCaret() { Editor->ensureCursorVisible(); }
  // The title shows " Marker: " while the marker text is not empty; the
  // marker label follows it and the reference label sits below the marker
  // label.
  void SetMarkerText(const std::string& markerText, const std::string& referenceText);
  // A name that is no colour gives the component's font colour.
  void SetMarkerTextColor(const std::string& colorName);
  // The editor's text area: left and top 0, right and bottom its size.
  int32_t GetTextRectLeft() const { return 0; }
  int32_t GetTextRectTop() const { return 0; }
  int32_t GetTextRectRight() const;
  int32_t GetTextRectBottom() const;

  // One of the eighteen border colour names (any case; "DkGray" is grey,
  // "LtGray" silver), "None" to hide the border; any other name shows the
  // border in its colour.
  void SetBorderColor(const std::string& name);
  // "None" while hidden, else the colour's name ("Gray" after "DkGray").
  std::string GetBorderColor() const;
  // White editor with black text, or black with white; text is drawn again.
  void InvertColor(bool inverted);
  // Empties a read-only editor and fires OnDraw.
  void Redraw();
  // While editable, puts the caret where the mouse points.
  void PlaceCaretAtMouse();

  ui::TPanel* TopPanel;
  ui::TLabel* MarkerTitleLabel;
  ui::TLabel* MarkerLabel;
  ui::TLabel* ReferenceLabel;
  ui::TPanel* ClientPanel;
  ui::TColorTextEdit* Editor;
  ui::TShape* Border;

 private:
  void ResetInsertion();
  void ClientPanelResize();
  void TopPanelResize();
  bool HoldsText() const { return !Editor->document()->isEmpty(); }

  bool readOnly_ = true;
};

}  // namespace tavik
