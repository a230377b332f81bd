#pragma once

// The readout's console: a coloured plain-text editor without word wrap that
// is written line by line in colours, with a length limit that writes raise.

#include <cstdint>
#include <optional>
#include <string>

#include "widgets/color_text_edit.h"

namespace tavik::ui {

class TConsoleEdit : public TColorTextEdit {
 public:
  explicit TConsoleEdit(QWidget* parent);

  // Replaces the text; the caret goes to the end, which is scrolled into view.
  void SetText(const std::string& text);
  void Clear();
  // Appends at the end without a line break / as a new line, in the
  // insertion colour, and raises the limit to the text length + 65536.
  void Write(const std::string& text);
  void WriteLine(const std::string& text);
  // The colour new text gets; the control's font colour unless told otherwise.
  void SetInsertionColor(TColor color) { insertionColor_ = color; }
  void ResetInsertionColor() { insertionColor_.reset(); }

  // The vertical scroll-bar requests, in the order of their codes.
  enum class ScrollRequest { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndScroll };
  // Acts on the vertical scroll bar as its request asks; the two thumb
  // requests move it to the position (a value of the scroll bar).
  void VerticalScroll(ScrollRequest request, int position);

  int64_t MaxLength() const { return maxLength_; }
  // The line after the last line break.
  std::string LastLine() const;
  void MoveCaretToEnd();

 protected:
  // Typing stops at the limit; writes raise it.
  bool TypingAllowed() const override { return Length() < maxLength_; }

 private:
  void Append(const std::string& text);

  std::optional<TColor> insertionColor_;
  int64_t maxLength_ = 65536;
};

}  // namespace tavik::ui
