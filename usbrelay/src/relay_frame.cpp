/*
 * Connects the relay program to a Qt window and to a separate message handle. Posted messages
 * reach OnMessage, which passes them to the program, and log lines come back through AppendLine.
 * Closing starts either from a WM_CLOSE message or from the Qt window, and closed_ lets only the
 * first of them through.
 */
#include "relay_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace tarnwick {

RelayFrame::RelayFrame(RelayProgram& program) : program_(program), list_(new QListWidget(this)) {
  setWindowTitle("TarnwickUsbServer");
  list_->setObjectName("log");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  handle_ = win::CreateWindowHandle("TarnwickUsbServer", [this](const win::MSG& message) { OnMessage(message); });
  setVisible(program_.Shared().switches.v);
}

RelayFrame::~RelayFrame() {
  if (handle_) win::DestroyWindowHandle(handle_);
}

void RelayFrame::AppendLine(const std::string& text) {
  list_->addItem(QString::fromLatin1(text.c_str()));
  // Selecting the newest line and clearing the selection again scrolls it into view.
  list_->setCurrentRow(list_->count() - 1);
  list_->clearSelection();
}

void RelayFrame::OnMessage(const win::MSG& message) {
  if (!closed_ && program_.HandleMessage(message, *this)) Finish();
}

void RelayFrame::closeEvent(QCloseEvent* event) {
  // HandleMessage has already called Close when WM_CLOSE arrives, so only this path calls it here,
  // before the handle goes away.
  if (!closed_) {
    program_.Close();
    Finish();
  }
  event->accept();
}

void RelayFrame::Finish() {
  closed_ = true;
  win::DestroyWindowHandle(handle_);
  handle_ = 0;
  hide();
  QApplication::quit();
}

}  // namespace tarnwick
