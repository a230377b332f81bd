#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

#include <functional>
#include <string>

#include "win/window.h"

namespace tavik {

namespace ui {
struct LogicalPalette;
}

// The application event that shows and hides texts on the message line:
// WM_USER posted to the main window with this class and one of the values
// below.
inline constexpr int kEventClassMessageLine = 22;
enum MessageLineValue : int {
  kShowErrorText = 3,    // the stored error text, in red
  kShowMessageText = 4,  // the stored message text, in blue
  kHideMessage = 5,      // hide whatever the message line shows
  kHideBlueMessage = 6,  // hide the message line only when it shows a blue message
};

// A floating form that follows the main window.
class FloatingForm {
 public:
  virtual ~FloatingForm() = default;
  // Moves the form to its remembered offsets from the main window (nothing
  // when it was never placed).
  virtual void UpdateRelativeBounds() = 0;
  virtual void Repaint() = 0;
  // Frees the form once the event being handled is done (a form cannot go
  // while one of its own handlers may still be on the stack).
  virtual void DisposeLater() { delete this; }
};

// What the interpreter core uses of the soft-key menu form.
class MenuFormAccess : public FloatingForm {
 public:
  // The menu's value of a named entry; returns the menu's result code.
  virtual int GetMenuValue(const std::string& name, std::string& value) = 0;
  // Sets a named entry's value; returns the menu's result code.
  virtual int SetMenuValue(const std::string& name, const std::string& value) = 0;
  // Shows the panel lock on the menu.
  virtual void SetPanelLockDisplay(bool locked) = 0;
};

// The screen origin from which floating forms are placed: the main window's
// outer left edge and the top of its client area.
struct MainWindowOrigin {
  int left = 0;
  int clientTop = 0;
};

// What the interpreter core needs of the application shell. Calls marked
// "GUI thread" are made only on the thread that owns the windows; the others
// may come from any thread.
class ShellServices {
 public:
  virtual ~ShellServices() = default;

  // Folder of the program file (no trailing separator needed).
  virtual std::string ProgramFolder() const = 0;
  // The program's root folder; the script folder is "python/mzr400a" below it.
  virtual std::string RootFolder() const = 0;

  // Store the main window's error text and message text (any thread).
  virtual void SetErrorText(const std::string& text) = 0;
  virtual void SetMessageText(const std::string& text) = 0;
  // Stores the main window's panel-lock flag (any thread).
  virtual void SetPanelLock(bool locked) = 0;
  // The placement origin of floating forms (GUI thread).
  virtual MainWindowOrigin MainWindowPlacement() const = 0;

  // The main window, the target of posted application events (WM_USER with
  // the event class as first and the value as second parameter).
  virtual win::HWND MainWindowHandle() const = 0;

  // Makes the main window visible and repaints it (GUI thread).
  virtual void ShowMainWindow() = 0;
  // The status and entry line form, or null before it exists (GUI thread).
  virtual FloatingForm* StatusLineForm() = 0;

  // The main window's palette, which the forms the scripts create show their
  // pictures with; it lives as long as the shell (null without one).
  virtual const ui::LogicalPalette* AppPalette() const { return nullptr; }

  // The application's 256-entry palette and a copy of the whole screen
  // (GUI thread).
  virtual QList<QRgb> CreateAppPalette() = 0;
  virtual QImage GrabScreen() = 0;

  // Hands one line of script output to the shell (any thread, with the
  // interpreter lock held): must queue it and return without waiting.
  virtual void WriteScriptOutput(const std::string& line) = 0;

  // Runs the stack-trace hook before the start-up script runs.
  virtual void ExecStackTraceHook() = 0;

  // True on the thread that owns the windows.
  virtual bool IsGuiThread() const = 0;
  // Queues the work to run on the GUI thread and returns at once (any
  // thread). The shell runs queued work in order from its event loop; work
  // still queued when the shell goes is dropped unrun.
  virtual void PostToGuiThread(std::function<void()> work) = 0;
};

}  // namespace tavik
