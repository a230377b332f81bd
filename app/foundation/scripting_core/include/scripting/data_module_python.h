#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "pyengine/engine.h"
#include "pyengine/thread_state.h"
#include "remote/gpib_client.h"
#include "remote/gpib_library.h"
#include "remote/server_launcher.h"
#include "scripting/form_table.h"
#include "scripting/gui_thread.h"
#include "scripting/screen_image.h"
#include "scripting/script_entries.h"
#include "scripting/shell_services.h"

namespace tavik {

struct DataModuleOptions {
  // The console build: script output stays on the process's console and
  // every error text is also written to standard output. Otherwise script
  // output goes to the shell line by line.
  bool consoleOutput = false;
  // How long another thread waits for the GUI thread to take its work.
  std::chrono::milliseconds guiWaitLimit = GuiThreadService::kDefaultWaitLimit;
  // The folder of the GPIB library and of the remote-control server
  // "scpihost"; empty: "measdll" in the script folder.
  std::string libraryFolder;
};

// The GUI thread's interpreter lock was asked for on another thread.
class WrongThreadError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The mode and measure titles the scripts set; both empty at the start.
struct ScriptTitles {
  std::string mode;
  std::string measure;
};

// The counted busy state of the soft-key menu: the number of busy requests
// not yet ended, under its own lock (script threads ask for it).
struct MenuBusyCount {
  std::mutex section;
  int32_t count = 0;
};

// The interpreter core: starts the scripts, keeps their entry points, calls
// them when the application has something to report, holds the nestable
// interpreter lock of the GUI thread, shows script errors and messages,
// keeps the floating forms in place and a captured screen image.
class TDataModulePython {
 public:
  // Starts the interpreter (once per process) and empties the form table.
  // Must be created on the GUI thread, which holds the interpreter from its
  // start (or from the end of an earlier data module) until the first
  // outermost LeavePython. Throws pyengine::EngineError when the interpreter
  // cannot start.
  explicit TDataModulePython(ShellServices& shell, DataModuleOptions options = {});
  // Shuts the scripts down, then keeps the interpreter for good.
  ~TDataModulePython();
  TDataModulePython(const TDataModulePython&) = delete;
  TDataModulePython& operator=(const TDataModulePython&) = delete;

  // The data module that exists, or null.
  static TDataModulePython* Current() { return current_.load(); }

  pyengine::Engine& Engine() { return engine_; }
  FormTable& Forms() { return forms_; }
  // The shell the forms the scripts create are made for.
  ShellServices& Shell() { return shell_; }
  // The way other threads hand work to the GUI thread.
  GuiThreadService& Gui() { return gui_; }
  const DataModuleOptions& Options() const { return options_; }
  ScriptTitles& Titles() { return titles_; }
  MenuBusyCount& MenuBusy() { return menuBusy_; }
  // The GPIB controller client over the library loaded from "measdll" at
  // creation, and the launcher of the remote-control server found there.
  remote::GpibClient& Gpib() { return gpibClient_; }
  remote::ServerLauncher& Launcher() { return serverLauncher_; }

  // Lifecycle; call is "StartUp()". ShutDownScripts first begins the
  // shutdown of the GUI-thread service, so a script worker that Terminate
  // joins is refused at once instead of waiting for the busy GUI thread.
  void RunStartupScript(const std::string& call);
  void ShutDownScripts();

  // The nestable interpreter lock of the GUI thread. Only the GUI thread may
  // take it: on another thread EnterPython throws WrongThreadError (a script
  // worker holds the interpreter through its own thread state, and taking
  // the GUI thread's would hang both).
  void EnterPython();
  void LeavePython();
  int PythonNesting() const;

  // Script event calls (GUI thread); each does nothing when its script
  // function is not bound.
  int CallKeyEvent(int key);
  void CallActiveEvent(int code);
  void CallModeUserEvent(int code);
  void CallMacroUserEvent(int code);
  void CallRemoteUserEvent(int code);
  void CallRemoteUsbUserEvent(int code);
  void CallSaveConfig();
  bool CallCheckTemperature(double& temperature, uint16_t& status);
  void CallViewActivate();
  void CallStopThreads();
  void CallStartThreads();
  bool IsBound(ScriptEntry entry) const { return callables_.Has(entry); }

  // Message line (any thread): store the text in the main window and post
  // the message-line event.
  void ShowPythonError(const std::string& text);
  void ShowNormalMessage(const std::string& text);
  void HideErrorMessage();
  void HideNormalMessage();

  void FollowMainWindow();
  void SetPanelLockState(bool locked);
  void GetMenuCommandValue(const std::string& name, std::string& value, int& errorCode);
  void SetMenuCommandValue(const std::string& name, const std::string& value, int& errorCode);

  void MakeScreenImage();
  void ClearScreenImage();
  const ScreenImage& Screen() const { return screenImage_; }

  // Calls stacktrace.StackTrace() when it is bound and keeps its text; a
  // script error reaches the caller.
  void FetchStackTrace();
  const std::string& StackTraceText() const { return stackTraceText_; }

 private:
  // The calling pattern of every script call: skip when not bound, enter the
  // interpreter, call, hand the result over, show a failure, leave.
  bool CallScript(ScriptEntry entry, const std::vector<pyengine::Variant>& arguments,
                  const std::function<void(PyObject*)>& useResult = nullptr);
  void CallWithCode(ScriptEntry entry, int code);
  // Places WM_USER (eventClass, value) in the main window's queue; returns at once.
  void PostToMainWindow(int eventClass, int value);

  static std::atomic<TDataModulePython*> current_;

  ShellServices& shell_;
  const DataModuleOptions options_;
  GuiThreadService gui_;
  pyengine::Engine& engine_;
  FormTable forms_;
  KeptCallables callables_;

  // Guards the nesting counter and the saved thread state only.
  mutable std::mutex lockSection_;
  int32_t nesting_ = 0;
  pyengine::SavedThreadState savedState_ = nullptr;

  ScreenImage screenImage_;
  std::string stackTraceText_;
  ScriptTitles titles_;
  MenuBusyCount menuBusy_;
  remote::GpibLibrary gpibLibrary_;
  remote::GpibClient gpibClient_;
  // Destroyed first: waits a bounded time for its launcher thread.
  remote::ServerLauncher serverLauncher_;
};

// Holds the interpreter lock of the GUI thread for a scope.
class PythonLock {
 public:
  explicit PythonLock(TDataModulePython& module) : module_(module) { module_.EnterPython(); }
  ~PythonLock() { module_.LeavePython(); }
  PythonLock(const PythonLock&) = delete;
  PythonLock& operator=(const PythonLock&) = delete;

 private:
  TDataModulePython& module_;
};

// The message routines for code that has no data module at hand: they act on
// the current one and do nothing without it.
void ShowPythonError(const std::string& text);
void ShowNormalMessage(const std::string& text);
void HideErrorMessage();
void HideNormalMessage();

}  // namespace tavik
