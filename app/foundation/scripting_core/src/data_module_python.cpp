#include "scripting/data_module_python.h"

#include <filesystem>

#include "pyengine/text.h"
#include "tavik/fpu_control.h"

namespace tavik {
namespace {

constexpr const char* kCalledByExe = "calledbyexe";

std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string ScriptFolder(const std::string& root) {
  return (std::filesystem::path(root) / "python" / "mzr400a").string();
}

// The folder of the script folder's libraries and of the remote-control
// server, unless the options name another.
std::string LibraryFolder(const std::string& root, const std::string& chosen) {
  if (!chosen.empty()) return chosen;
  return (std::filesystem::path(ScriptFolder(root)) / "measdll").string();
}

}  // namespace

std::atomic<TDataModulePython*> TDataModulePython::current_{nullptr};

TDataModulePython::TDataModulePython(ShellServices& shell, DataModuleOptions options)
    : shell_(shell),
      options_(options),
      gui_(shell, options.guiWaitLimit),
      engine_(pyengine::CreatePythonEngine()),
      serverLauncher_(LibraryFolder(shell.RootFolder(), options.libraryFolder)) {
  // A missing GPIB library is no error: the client's calls then fail.
  gpibLibrary_.Load(LibraryFolder(shell.RootFolder(), options.libraryFolder));
  gpibClient_.SetCalls(gpibLibrary_.Calls());
  if (options_.consoleOutput) {
    engine_.RestoreConsoleOutput();
  } else {
    engine_.RedirectOutput([&shell](const std::string& line) { shell.WriteScriptOutput(line); });
  }
  current_ = this;
}

TDataModulePython::~TDataModulePython() {
  try {
    ShutDownScripts();
  } catch (...) {
    // Nothing may leave a destructor; the scripts are gone either way.
  }
  EnterPython();  // kept for good: nothing runs scripts after this
  engine_.FlushOutput();
  engine_.RestoreConsoleOutput();  // the output sink refers to the shell
  ClearScreenImage();
  gpibClient_.Terminate();
  gpibClient_.SetCalls(nullptr);
  gpibLibrary_.Unload();
  current_ = nullptr;
}

void TDataModulePython::EnterPython() {
  if (!shell_.IsGuiThread()) {
    throw WrongThreadError("the interpreter lock of the GUI thread cannot be taken on another thread");
  }
  std::lock_guard<std::mutex> lock(lockSection_);
  if (nesting_ == 0 && savedState_) {
    pyengine::RestoreThread(savedState_);
    savedState_ = nullptr;
  }
  ++nesting_;
}

void TDataModulePython::LeavePython() {
  // The interpreter and the libraries it called may have changed the word.
  Restore8087CW(kLoaded8087CW);
  std::lock_guard<std::mutex> lock(lockSection_);
  if (nesting_ > 0 && --nesting_ == 0) savedState_ = pyengine::SaveThread();
}

int TDataModulePython::PythonNesting() const {
  std::lock_guard<std::mutex> lock(lockSection_);
  return nesting_;
}

void TDataModulePython::RunStartupScript(const std::string& call) {
  shell_.ExecStackTraceHook();
  PythonLock lock(*this);
  callables_.ReleaseAll();
  try {
    engine_.SetModulePath({WithoutTrailingSeparator(shell_.ProgramFolder()), ScriptFolder(shell_.RootFolder())});
    engine_.ExecStrings({"import startup", "startup." + call, "import stacktrace"});
  } catch (const std::exception& error) {
    ShowPythonError(error.what());
  }
  callables_.Keep(ScriptEntry::StackTrace, engine_.FindFunction("stacktrace", "StackTrace"));
  gui_.Post([this] {
    shell_.ShowMainWindow();
    if (FloatingForm* statusLine = shell_.StatusLineForm()) statusLine->Repaint();
    if (MenuFormAccess* menu = forms_.MenuForm()) menu->Repaint();
  });
  try {
    engine_.ExecStrings({"startup.Init" + call, "import calledbyexe"});
  } catch (const std::exception& error) {
    ShowPythonError(error.what());
  }
  for (const ScriptEntryRow& row : kScriptEntries) {
    if (std::string(row.module) == kCalledByExe) {
      callables_.Keep(row.entry, engine_.FindFunction(row.module, row.name));
    }
  }
}

void TDataModulePython::ShutDownScripts() {
  gui_.BeginShutdown();
  {
    PythonLock lock(*this);
    for (const ScriptEntryRow& row : kScriptEntries) {
      if (row.entry != ScriptEntry::Terminate) callables_.Release(row.entry);
    }
  }
  struct ReleaseTerminate {
    TDataModulePython& module;
    ~ReleaseTerminate() {
      PythonLock lock(module);
      module.callables_.Release(ScriptEntry::Terminate);
    }
  } releaseAtEnd{*this};
  CallScript(ScriptEntry::Terminate, {});
}

void TDataModulePython::FetchStackTrace() {
  if (!callables_.Has(ScriptEntry::StackTrace)) return;
  PythonLock lock(*this);
  pyengine::Ref noArguments = pyengine::Ref::Steal(PyTuple_New(0));
  pyengine::Ref result = engine_.Call(callables_.Get(ScriptEntry::StackTrace), noArguments.Get());
  stackTraceText_ = pyengine::ObjectText(result.Get());
}

}  // namespace tavik
