#pragma once

// Entry controls: a one-line edit with its selection, and an up-down control
// whose change the owner may veto.

#include <functional>
#include <string>

#include <QLineEdit>
#include <QWidget>

#include "widgets/control.h"

namespace tavik::ui {

class TEdit : public QLineEdit, public TControl {
 public:
  explicit TEdit(QWidget* parent);

  std::string Text() const;
  void SetText(const std::string& text);
  // The selection as 0-based start and length; without a selection the start
  // is the caret position and the length 0.
  int SelStart() const;
  int SelLength() const;
  void SetSelStart(int start);   // empties the selection, caret at start
  void SetSelLength(int length); // selects from SelStart, clamped to the text
  std::string SelText() const;
  void SetSelText(const std::string& text);  // replaces the selection

 protected:
  void Changed() override;
};

enum class UpDownDirection { None, Up, Down };

// Two arrow buttons over a position between Min and Max. A click asks
// OnChanging with the new position first; returning false keeps the position
// and skips OnClick.
class TUpDown : public QWidget, public TControl {
 public:
  explicit TUpDown(QWidget* parent);

  int Min = 0;
  int Max = 100;
  int Increment = 1;
  bool Wrap = false;  // past one end continue at the other
  int Position() const { return position_; }
  void SetPosition(int position);

  // Acts as a click on one arrow.
  void Click(UpDownDirection direction);

  std::function<bool(int newPosition, UpDownDirection direction)> OnChanging;
  std::function<void(UpDownDirection direction)> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(class QMouseEvent* event) override;

 private:
  int position_ = 0;
};

}  // namespace tavik::ui
