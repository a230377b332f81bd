#include "readout/console_edit.h"

#include <QScrollBar>
#include <QTextCursor>

#include "widgets/canvas.h"

namespace tavik::ui {
namespace {

constexpr int64_t kLimitReserve = 65536;

}  // namespace

TConsoleEdit::TConsoleEdit(QWidget* parent) : TColorTextEdit(parent) {
  setLineWrapMode(QTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(true);
}

std::string TConsoleEdit::LastLine() const {
  std::string text = Text();
  size_t lineBreak = text.rfind('\n');
  return lineBreak == std::string::npos ? text : text.substr(lineBreak + 1);
}

void TConsoleEdit::MoveCaretToEnd() {
  QTextCursor cursor = textCursor();
  cursor.movePosition(QTextCursor::End);
  setTextCursor(cursor);
  ensureCursorVisible();
}

void TConsoleEdit::SetText(const std::string& text) {
  setPlainText(FromLatin1(text));
  MoveCaretToEnd();
}

void TConsoleEdit::Clear() { clear(); }

void TConsoleEdit::Append(const std::string& text) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(ToQColor(insertionColor_.value_or(Font().color)));
  format.setFont(ToQFont(Font()));
  cursor.insertText(FromLatin1(text), format);
  maxLength_ = Length() + kLimitReserve;
  MoveCaretToEnd();
}

void TConsoleEdit::VerticalScroll(ScrollRequest request, int position) {
  QScrollBar* bar = verticalScrollBar();
  switch (request) {
    case ScrollRequest::LineUp: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case ScrollRequest::LineDown: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case ScrollRequest::PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case ScrollRequest::PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case ScrollRequest::ThumbPosition:
    case ScrollRequest::ThumbTrack: bar->setValue(position); break;
    case ScrollRequest::Top: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case ScrollRequest::Bottom: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case ScrollRequest::EndScroll: break;
  }
}

void TConsoleEdit::Write(const std::string& text) { Append(text); }

void TConsoleEdit::WriteLine(const std::string& text) { Append(document()->isEmpty() ? text : "\n" + text); }

}  // namespace tavik::ui
