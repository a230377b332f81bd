#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pyengine/text.h"
#include "shell/main_application.h"
#include "shell/main_window.h"
#include "forms/unit_input.h"
#include "tavik/key_codes.h"
#include "scripting/data_module_python.h"
#include "test_application.h"
#include "win/named_objects.h"

namespace tavik::testing {

// An installation root with the program folder bin/ and the test scripts of
// testdata/scripts as the script folder.
class ScriptRoot {
 public:
  ScriptRoot() {
    std::filesystem::create_directories(root_ / "bin");
    std::filesystem::create_directories(root_ / "python");
    std::filesystem::create_directory_symlink(std::filesystem::path(TAVIK_TESTDATA_DIR) / "scripts",
                                              root_ / "python" / "mzr400a");
  }
  ~ScriptRoot() { std::filesystem::remove_all(root_); }
  std::string ProgramFolder() const { return (root_ / "bin").string(); }

 private:
  std::filesystem::path root_ =
      std::filesystem::temp_directory_path() / ("shell_test_" + std::to_string(getpid()));
};

// Runs the queued work of the event loop and the posted window messages
// until both are drained (work may queue more; a few rounds settle it).
inline void Pump() {
  for (int round = 0; round < 6; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Script lines and expressions in the GUI thread's interpreter lock.
inline void Exec(TDataModulePython& module, const std::vector<std::string>& lines) {
  PythonLock lock(module);
  module.Engine().ExecStrings(lines);
}

inline std::string Eval(TDataModulePython& module, const std::string& expression) {
  PythonLock lock(module);
  PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
  pyengine::Ref value = pyengine::Ref::Steal(PyRun_String(expression.c_str(), Py_eval_input, globals, globals));
  if (!value) return "<error " + pyengine::FetchErrorText() + ">";
  return pyengine::ObjectText(value.Get());
}

// Forgets the test scripts so the next test imports them afresh.
inline void ForgetScripts(TDataModulePython& module) {
  Exec(module, {"import sys", "for name in ('startup', 'calledbyexe', 'stacktrace', 'meassys'):",
                "    sys.modules.pop(name, None)", "    globals().pop(name, None)"});
}

// The application as the program starts it, with the test scripts, after
// the start-up script ran.
// The application offers named objects (the automation pipe, the program
// mutex); test programs running side by side must not meet each other's, so
// each program adds its process id to the run's prefix, once.
inline void UseObjectsOfThisProgram() {
  static const bool done = [] {
    const char* run = std::getenv(win::kObjectPrefixVariable);
    const std::string prefix = std::string(run ? run : "") + "shell" + std::to_string(getpid()) + "_";
    return setenv(win::kObjectPrefixVariable, prefix.c_str(), 1) == 0;
  }();
  (void)done;
}

class MainApplicationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseObjectsOfThisProgram();
    TestApplication();
  }

  void SetUp() override {
    MainApplicationOptions options;
    options.programFolder = root.ProgramFolder();
    app = std::make_unique<MainApplication>(options);
    // The tests run the timers' steps themselves, on their own clock.
    app->MainWindow().Timer1->stop();
    app->MainWindow().Timer2->stop();
    app->RunStartupScript();
    Pump();
  }
  void TearDown() override {
    app->DataModule().Forms().Clear();
    ForgetScripts(app->DataModule());
    app.reset();
  }

  TForm1& Main() { return app->MainWindow(); }
  TFormInput& Line() { return app->StatusLine(); }
  void Post(win::UINT message, int eventClass, int value) {
    ASSERT_TRUE(win::PostMessage(Main().Handle(), message, win::WPARAM(eventClass), win::LPARAM(value)));
  }
  void Key(int value) { Post(win::WM_USER, kEventClassKey, value); }
  std::string Calls() { return Eval(app->DataModule(), "__import__('meassys').calls"); }
  void ClearCalls() { Exec(app->DataModule(), {"__import__('meassys').calls.clear()"}); }

  ScriptRoot root;
  std::unique_ptr<MainApplication> app;
};

}  // namespace tavik::testing
