#include "readout/console_edit.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>

#include "widgets/canvas.h"

namespace tavik::ui {
namespace {

constexpr int64_t kLimitReserve = 65536;

QString FromLatin1(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

std::string ToLatin1(const QString& text) {
  QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

TConsoleEdit::TConsoleEdit(QWidget* parent) : QTextEdit(parent), TControl(this) {
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(true);
  Changed();
}

void TConsoleEdit::Changed() {
  QPalette colors = palette();
  colors.setColor(QPalette::Base, ToQColor(Color()));
  colors.setColor(QPalette::Text, ToQColor(Font().color));
  setPalette(colors);
  QFont font = ToQFont(Font());
  setFont(font);
  document()->setDefaultFont(font);
  TControl::Changed();
}

std::string TConsoleEdit::Text() const {
  // The editor keeps paragraphs; the system's line break is "\n".
  return ToLatin1(toPlainText());
}

int64_t TConsoleEdit::Length() const { return toPlainText().size(); }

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

void TConsoleEdit::SetReadOnly(bool readOnly) {
  setReadOnly(readOnly);
  setTabChangesFocus(readOnly);
}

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

void TConsoleEdit::Write(const std::string& text) { Append(text); }

void TConsoleEdit::WriteLine(const std::string& text) { Append(document()->isEmpty() ? text : "\n" + text); }

void TConsoleEdit::keyPressEvent(QKeyEvent* event) {
  if (OnKeyPress && OnKeyPress(event->key())) {
    event->accept();
    return;
  }
  bool lineKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab;
  if (lineKey && isReadOnly()) {
    event->ignore();
    return;
  }
  // Typing stops at the limit; writes raise it.
  if (!event->text().isEmpty() && Length() >= maxLength_) {
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

}  // namespace tavik::ui
