#include "widgets/edit_controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

#include "widgets/latin1.h"

namespace tavik::ui {
TEdit::TEdit(QWidget* parent) : QLineEdit(parent), TControl(this) {
  setFrame(false);
  Changed();
}

std::string TEdit::Text() const { return ToLatin1(text()); }
void TEdit::SetText(const std::string& text) { setText(FromLatin1(text)); }

int TEdit::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }
int TEdit::SelLength() const { return hasSelectedText() ? int(selectedText().size()) : 0; }

void TEdit::SetSelStart(int start) {
  deselect();
  setCursorPosition(std::clamp(start, 0, int(text().size())));
}

void TEdit::SetSelLength(int length) {
  int start = SelStart();
  length = std::clamp(length, 0, int(text().size()) - start);
  if (length == 0) {
    SetSelStart(start);
    return;
  }
  setSelection(start, length);
}

std::string TEdit::SelText() const { return ToLatin1(selectedText()); }

void TEdit::SetSelText(const std::string& text) { insert(FromLatin1(text)); }

void TEdit::Changed() {
  QPalette colors = palette();
  colors.setColor(QPalette::Base, ToQColor(Color()));
  colors.setColor(QPalette::Text, ToQColor(Font().color));
  setPalette(colors);
  setFont(ToQFont(Font()));
  update();
}

TUpDown::TUpDown(QWidget* parent) : QWidget(parent), TControl(this) {}

void TUpDown::SetPosition(int position) {
  position_ = std::clamp(position, std::min(Min, Max), std::max(Min, Max));
  update();
}

void TUpDown::Click(UpDownDirection direction) {
  if (direction == UpDownDirection::None) return;
  long long step = direction == UpDownDirection::Up ? Increment : -Increment;
  long long wanted = static_cast<long long>(position_) + step;
  long long low = std::min(Min, Max), high = std::max(Min, Max);
  if (wanted > high) wanted = Wrap ? low : high;
  if (wanted < low) wanted = Wrap ? high : low;
  int next = int(wanted);
  if (OnChanging && !OnChanging(next, direction)) return;
  position_ = next;
  if (OnClick) OnClick(direction);
}

void TUpDown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(clBtnFace));
  int half = height() / 2;
  painter.setPen(ToQColor(clBtnShadow));
  painter.drawLine(0, half, width() - 1, half);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ToQColor(clBtnText));
  int cx = width() / 2, arrow = std::max(1, std::min(width(), half) / 4);
  QPoint up[3] = {{cx, half / 2 - arrow}, {cx - 2 * arrow, half / 2 + arrow}, {cx + 2 * arrow, half / 2 + arrow}};
  QPoint down[3] = {{cx, half + half / 2 + arrow}, {cx - 2 * arrow, half + half / 2 - arrow},
                    {cx + 2 * arrow, half + half / 2 - arrow}};
  painter.drawPolygon(up, 3);
  painter.drawPolygon(down, 3);
}

void TUpDown::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  Click(event->position().y() < height() / 2 ? UpDownDirection::Up : UpDownDirection::Down);
}

}  // namespace tavik::ui
