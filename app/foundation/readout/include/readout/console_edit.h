#pragma once

// The readout's console: a plain-text editor without word wrap whose text
// can be written in colours, with a length limit that writes raise, and a
// key hook its form uses to take typed script lines.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QTextEdit>

#include "widgets/control.h"

namespace tavik::ui {

class TConsoleEdit : public QTextEdit, public TControl {
 public:
  explicit TConsoleEdit(QWidget* parent);

  std::string Text() const;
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

  int64_t MaxLength() const { return maxLength_; }
  int64_t Length() const;
  // The line after the last line break.
  std::string LastLine() const;
  void MoveCaretToEnd();

  bool ReadOnly() const { return isReadOnly(); }
  // Return and Tab reach the text only while editable.
  void SetReadOnly(bool readOnly);

  // Told of every key press before the editor; returning true swallows it.
  std::function<bool(int key)> OnKeyPress;

 protected:
  void keyPressEvent(class QKeyEvent* event) override;
  void Changed() override;

 private:
  void Append(const std::string& text);

  std::optional<TColor> insertionColor_;
  int64_t maxLength_ = 65536;
};

}  // namespace tavik::ui
