#include "widgets/color_text_edit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>

#include "widgets/canvas.h"

namespace tavik::ui {

TColorTextEdit::TColorTextEdit(QWidget* parent) : QTextEdit(parent), TControl(this) {
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  Changed();
}

void TColorTextEdit::Changed() {
  QPalette colors = palette();
  colors.setColor(QPalette::Base, ToQColor(Color()));
  colors.setColor(QPalette::Text, ToQColor(Font().color));
  setPalette(colors);
  QFont font = ToQFont(Font());
  setFont(font);
  document()->setDefaultFont(font);
  TControl::Changed();
}

void TColorTextEdit::Resized() {
  // A hidden editor gets its resize event only when shown; its text area
  // (the viewport beside the scroll bars) is laid out now so that it can be
  // measured before.
  if (testAttribute(Qt::WA_PendingResizeEvent)) {
    QResizeEvent resize(size(), size());
    QCoreApplication::sendEvent(this, &resize);
  }
}

std::string TColorTextEdit::Text() const {
  // The editor keeps paragraphs; the system's line break is "\n".
  return ToLatin1(toPlainText());
}

int64_t TColorTextEdit::Length() const { return toPlainText().size(); }

void TColorTextEdit::SetReadOnly(bool readOnly) {
  setReadOnly(readOnly);
  setTabChangesFocus(readOnly);
}

void TColorTextEdit::keyPressEvent(QKeyEvent* event) {
  if (OnKeyPress && OnKeyPress(event->key())) {
    event->accept();
    return;
  }
  bool lineKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab;
  if (lineKey && isReadOnly()) {
    event->ignore();
    return;
  }
  if (!event->text().isEmpty() && !TypingAllowed()) {
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

}  // namespace tavik::ui
