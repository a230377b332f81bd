#include "shell/app_shell.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "forms/unit_input.h"
#include "readout/unit_readout.h"
#include "scripting/data_module_python.h"
#include "shell/main_window.h"
#include "widgets/app_palette.h"

namespace tavik {

void WriteToFirstWritableReadout(const FormTable& forms, const std::string& line) {
  for (int tag = FormTable::kFirstReadoutTag; tag <= FormTable::kLastTag; ++tag) {
    TFormReadout* readout = forms.FormAs<TFormReadout>(tag);
    if (readout && !readout->TavikReadout1->ReadOnly()) {
      readout->TavikReadout1->WriteLine(line);
      return;
    }
  }
}

AppShell::AppShell(std::string programFolder, std::string rootFolder)
    : programFolder_(std::move(programFolder)), rootFolder_(std::move(rootFolder)) {}

AppShell::~AppShell() = default;

std::string AppShell::ErrorText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errorText_;
}

std::string AppShell::MessageText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messageText_;
}

bool AppShell::PanelLock() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return panelLock_;
}

void AppShell::SetErrorText(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  errorText_ = text;
}

void AppShell::SetMessageText(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  messageText_ = text;
}

void AppShell::SetPanelLock(bool locked) {
  std::lock_guard<std::mutex> lock(mutex_);
  panelLock_ = locked;
}

MainWindowOrigin AppShell::MainWindowPlacement() const {
  if (!mainWindow_) return {};
  return {mainWindow_->frameGeometry().left(), mainWindow_->geometry().top()};
}

win::HWND AppShell::MainWindowHandle() const { return mainWindow_ ? mainWindow_->Handle() : 0; }

void AppShell::ShowMainWindow() {
  if (!mainWindow_) return;
  mainWindow_->show();
  mainWindow_->repaint();
}

FloatingForm* AppShell::StatusLineForm() { return statusLine_; }

const ui::LogicalPalette* AppShell::AppPalette() const {
  return mainWindow_ ? &mainWindow_->Palette() : nullptr;
}

QList<QRgb> AppShell::CreateAppPalette() { return ui::CreateAppPalette().ColorTable(); }

QImage AppShell::GrabScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);
  QImage image(area.size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
  }
  return image;
}

void AppShell::WriteScriptOutput(const std::string& line) {
  PostToGuiThread([line] {
    if (TDataModulePython* module = TDataModulePython::Current()) WriteToFirstWritableReadout(module->Forms(), line);
  });
}

void AppShell::ExecStackTraceHook() {
  if (TDataModulePython* module = TDataModulePython::Current()) module->FetchStackTrace();
}

void AppShell::PostToGuiThread(std::function<void()> work) {
  QMetaObject::invokeMethod(queue_.get(), std::move(work), Qt::QueuedConnection);
}

}  // namespace tavik
