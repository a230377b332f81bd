#pragma once

// A plain-text editor whose text can carry colours and styles: the class
// library's rich-text editor in plain-text mode. It takes its control's
// colour as background and its font (with the font's colour) for text that
// has no colour of its own. Return and Tab reach the text only while the
// editor is editable, and a hook sees every key press first.

#include <cstdint>
#include <functional>
#include <string>

#include <QTextEdit>

#include "widgets/control.h"
#include "widgets/latin1.h"

namespace tavik::ui {

class TColorTextEdit : public QTextEdit, public TControl {
 public:
  explicit TColorTextEdit(QWidget* parent);

  // The whole text; line breaks are "\n".
  std::string Text() const;
  int64_t Length() const;

  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool readOnly);

  // Told of every key press before the editor; returning true swallows it.
  std::function<bool(int key)> OnKeyPress;

 protected:
  void keyPressEvent(class QKeyEvent* event) override;
  void Changed() override;
  void Resized() override;
  // Whether a typed character may still be added.
  virtual bool TypingAllowed() const { return true; }
};

}  // namespace tavik::ui
