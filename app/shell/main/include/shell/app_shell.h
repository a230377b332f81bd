#pragma once

// The application shell as the interpreter core sees it, over the Qt event
// loop of the GUI thread: the main window, the status and entry line, the
// stored message texts and panel lock, queued work and queued script output.

#include <QObject>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "scripting/shell_services.h"
#include "shell/main_window_controls.h"

namespace tavik {

class FormTable;
class TForm1;
class TFormInput;

// Hands a line of script output to the first readout form, in id order 16
// to 25, whose readout is not read-only; dropped without one (GUI thread).
void WriteToFirstWritableReadout(const FormTable& forms, const std::string& line);

class AppShell : public ShellServices, public MainWindowControls {
 public:
  // Made on the GUI thread, before the windows. rootFolder is the
  // installation root (ends with a separator).
  AppShell(std::string programFolder, std::string rootFolder);
  // Queued work that has not run yet is dropped.
  ~AppShell() override;

  void SetMainWindow(TForm1* mainWindow) { mainWindow_ = mainWindow; }
  void SetStatusLine(TFormInput* statusLine) { statusLine_ = statusLine; }
  TForm1* MainWindow() const { return mainWindow_; }
  TFormInput* StatusLine() const { return statusLine_; }

  // The stored texts and the panel lock (any thread).
  std::string ErrorText() const;
  std::string MessageText() const;
  bool PanelLock() const override;

  std::string ProgramFolder() const override { return programFolder_; }
  std::string RootFolder() const override { return rootFolder_; }
  void SetErrorText(const std::string& text) override;
  void SetMessageText(const std::string& text) override;
  void SetPanelLock(bool locked) override;
  MainWindowOrigin MainWindowPlacement() const override;
  win::HWND MainWindowHandle() const override;
  void ShowMainWindow() override;
  FloatingForm* StatusLineForm() override;
  const ui::LogicalPalette* AppPalette() const override;
  QList<QRgb> CreateAppPalette() override;
  // The screen with the application's visible windows in their places.
  QImage GrabScreen() override;
  void WriteScriptOutput(const std::string& line) override;
  void ExecStackTraceHook() override;
  bool IsGuiThread() const override { return std::this_thread::get_id() == guiThread_; }
  void PostToGuiThread(std::function<void()> work) override;

  // The main window as the modules change it (GUI thread; nothing before
  // the main window exists).
  void SetProductTexts(const std::string& caption, const std::string& label) override;
  void SetLuxMode(bool on) override;
  void SetLuxFrontPanel(bool on) override;
  void SetKeyboardEventMode(bool on) override;
  void SetThermometry(bool on) override;
  void SetBusy(bool busy) override;
  bool InstrumentMode() const override;
  std::string InstallationRoot() const override;
  void SetProgress(int bar, int32_t percent, bool force, const std::string& text) override;
  void UpdateStatusWord(uint16_t status) override;
  void ResizeMainWindow(int width, std::optional<int> height) override;
  std::optional<std::string> RunFileDialog(FileDialogKind kind, const std::string& filter,
                                           const std::string& fileName) override;

 private:
  const std::string programFolder_;
  const std::string rootFolder_;
  const std::thread::id guiThread_ = std::this_thread::get_id();
  // The receiver of queued work: what is queued for it goes with it.
  std::unique_ptr<QObject> queue_ = std::make_unique<QObject>();
  TForm1* mainWindow_ = nullptr;
  TFormInput* statusLine_ = nullptr;

  mutable std::mutex mutex_;
  std::string errorText_;
  std::string messageText_;
  bool panelLock_ = false;
};

}  // namespace tavik
