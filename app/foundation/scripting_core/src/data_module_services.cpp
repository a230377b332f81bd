#include <cstdio>

#include "scripting/data_module_python.h"
#include "tavik/fpu_control.h"

namespace tavik {
namespace {

// The menu's answer for a name no owner knows.
constexpr int kUnknownName = -100;

}  // namespace

void TDataModulePython::PostToMainWindow(int eventClass, int value) {
  win::PostMessage(shell_.MainWindowHandle(), win::WM_USER, win::WPARAM(eventClass), win::LPARAM(value));
}

void TDataModulePython::ShowPythonError(const std::string& text) {
  if (options_.consoleOutput) {
    std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  shell_.SetErrorText(text);
  PostToMainWindow(kEventClassMessageLine, kShowErrorText);
}

void TDataModulePython::ShowNormalMessage(const std::string& text) {
  shell_.SetMessageText(text);
  PostToMainWindow(kEventClassMessageLine, kShowMessageText);
}

void TDataModulePython::HideErrorMessage() { PostToMainWindow(kEventClassMessageLine, kHideMessage); }

void TDataModulePython::HideNormalMessage() { PostToMainWindow(kEventClassMessageLine, kHideBlueMessage); }

void TDataModulePython::FollowMainWindow() {
  gui_.Post([this] {
    if (FloatingForm* statusLine = shell_.StatusLineForm()) statusLine->UpdateRelativeBounds();
    forms_.UpdateRelativeBounds();
  });
}

void TDataModulePython::SetPanelLockState(bool locked) {
  gui_.Post([this, locked] {
    shell_.SetPanelLock(locked);
    if (MenuFormAccess* menu = forms_.MenuForm()) menu->SetPanelLockDisplay(locked);
  });
}

void TDataModulePython::GetMenuCommandValue(const std::string& name, std::string& value, int& errorCode) {
  FpuGuard guard;
  // Without an answer from the GUI thread in time (or during shutdown) the
  // name counts as unknown.
  value.clear();
  errorCode = kUnknownName;
  gui_.Run([&] {
    if (MenuFormAccess* menu = forms_.MenuForm()) errorCode = menu->GetMenuValue(name, value);
  });
}

void TDataModulePython::SetMenuCommandValue(const std::string& name, const std::string& value, int& errorCode) {
  FpuGuard guard;
  errorCode = kUnknownName;
  gui_.Run([&] {
    if (MenuFormAccess* menu = forms_.MenuForm()) errorCode = menu->SetMenuValue(name, value);
  });
}

void TDataModulePython::MakeScreenImage() {
  ClearScreenImage();
  QList<QRgb> palette;
  QImage screen;
  // Without the GUI thread the image stays empty.
  if (gui_.Run([&] {
        palette = shell_.CreateAppPalette();
        screen = shell_.GrabScreen();
      }) == GuiWork::Done) {
    screenImage_.Make(palette, screen);
  }
}

void TDataModulePython::ClearScreenImage() { screenImage_.Clear(); }

void ShowPythonError(const std::string& text) {
  if (TDataModulePython* module = TDataModulePython::Current()) module->ShowPythonError(text);
}

void ShowNormalMessage(const std::string& text) {
  if (TDataModulePython* module = TDataModulePython::Current()) module->ShowNormalMessage(text);
}

void HideErrorMessage() {
  if (TDataModulePython* module = TDataModulePython::Current()) module->HideErrorMessage();
}

void HideNormalMessage() {
  if (TDataModulePython* module = TDataModulePython::Current()) module->HideNormalMessage();
}

}  // namespace tavik
