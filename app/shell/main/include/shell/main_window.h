#pragma once

// The main window TForm1: the title and status bar across the top of the
// instrument screen and the window that receives every application event.
// It turns the events posted to it (WM_USER to WM_USER + 5) into calls of the
// script event functions, shows and hides the message line of the status and
// entry line, keeps the floating forms with it when it moves and tells the
// view forms when the palette changes.

#include <cstdint>
#include <string>

#include "shell/app_shell.h"
#include "widgets/app_palette.h"
#include "widgets/controls.h"
#include "win/window.h"

namespace tavik {

class TDataModulePython;

// Event classes of the application events besides the key (12) and message
// line (22) classes.
inline constexpr int kEventClassStatus = 2;
inline constexpr int kEventClassMode = 34;
inline constexpr int kEventClassMacro = 35;
inline constexpr int kEventClassRemote = 36;
inline constexpr int kEventClassRemoteUsb = 37;

// The result of an event whose handling failed in the main window itself.
inline constexpr int kEventHandlingFailed = -250;

// One application event as the handlers pass it on.
struct UserEvent {
  win::UINT message = win::WM_USER;
  int32_t eventClass = 0;  // wParam
  int32_t value = 0;       // lParam
  int32_t result = 0;
};

class TForm1 : public ui::TForm {
 public:
  // Registers itself with the shell as the main window and makes its
  // window handle; installs the application-wide key handler.
  explicit TForm1(AppShell& shell);
  ~TForm1() override;

  win::HWND Handle() const { return handle_; }
  const ui::LogicalPalette& Palette() const { return palette_; }

  bool InstrumentMode() const { return instrumentMode_; }
  void SetInstrumentMode(bool on) { instrumentMode_ = on; }
  const std::string& InstallationRoot() const { return installationRoot_; }
  void SetInstallationRoot(const std::string& root) { installationRoot_ = root; }
  // On (the default): the front panel's ENT and ESC act as Return and Escape
  // presses, and the keyboard's Return and Escape act as ENT and ESC.
  bool KeyboardEventMode() const { return keyboardEventMode_; }
  void SetKeyboardEventMode(bool on) { keyboardEventMode_ = on; }

  // Handles one event by its class and returns its result (0 first).
  int DispatchUserEvent(UserEvent& event);
  // DispatchUserEvent; a failure of the handling gives the result -250 and
  // shows its text in red.
  int SafeDispatchUserEvent(UserEvent& event);
  // The application-wide exception handler: no dialog; the status and entry
  // line shows the stored error text.
  void HandleException();

  // The result of the last application event handled.
  int LastResult() const { return lastResult_; }

 protected:
  // The status event's display of the acquisition state and status word,
  // before the script hears of it.
  virtual void UpdateAcquisitionProgress(uint32_t event) { (void)event; }

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void HandleMessage(const win::MSG& msg);
  void HandleKeyMessage(UserEvent event);
  // Handles a key event where neither a failure nor the guard applies:
  // the application's own keys and the keyboard's Return and Escape.
  void DispatchShortcut(int32_t key);
  // Synthesizes a key press and release for the focused widget; without one
  // the key's event is dispatched in the same turn of the event loop.
  void SynthesizeKey(int qtKey, int32_t key);
  void DispatchKey(UserEvent& event);
  void DispatchMessageLine(int request);
  // The status label when it has a caption, else the measurement label.
  void ShowStatusOrMeasureLabel();
  TDataModulePython* Module() const;
  // The text framed by one blank on each side, as the message line shows it.
  static std::string Framed(const std::string& text);

  AppShell& shell_;
  win::HWND handle_ = 0;
  ui::LogicalPalette palette_;
  bool instrumentMode_ = false;
  std::string installationRoot_;
  bool keyboardEventMode_ = true;
  int lastResult_ = 0;
};

}  // namespace tavik
