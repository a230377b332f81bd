#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fake_shell.h"
#include "pyengine/text.h"
#include "scripting/data_module_python.h"

namespace tavik::testing {

// The shell a script thread wakes with "fakeshell.notify()" after it changed
// what the test pumps for.
inline FakeShell* notifiedShell = nullptr;
inline PyObject* NotifyShell(PyObject*, PyObject*) {
  if (notifiedShell) notifiedShell->Notify();
  Py_RETURN_NONE;
}

// A data module over a fake shell (FakeShell or a class derived from it),
// with the test scripts of testdata/scripts as the program's script folder
// (root/python/mzr400a).
template <typename ShellType>
class DataModuleTestWith : public ::testing::Test {
 protected:
  // A fresh folder per test program. A name made from the process id alone
  // can be left behind by a program that died and then be met again by a
  // later one with the same id: the folder setup then threw and every test
  // of the suite was reported skipped instead of run.
  static std::filesystem::path Root() {
    static const std::filesystem::path root = [] {
      std::string pattern = (std::filesystem::temp_directory_path() / "scripting_core_test_XXXXXX").string();
      if (!mkdtemp(pattern.data()))
        throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
      return std::filesystem::path(pattern);
    }();
    return root;
  }
  static std::string ScriptFolder() { return (Root() / "python" / "mzr400a").string(); }
  static std::string ProgramFolder() { return (Root() / "bin").string(); }

  static void SetUpTestSuite() {
    std::filesystem::create_directories(Root() / "python");
    std::filesystem::create_directories(Root() / "bin");
    std::filesystem::create_directory_symlink(std::filesystem::path(TAVIK_TESTDATA_DIR) / "scripts",
                                              Root() / "python" / "mzr400a");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(Root()); }

  void SetUp() override {
    shell.programFolder = ProgramFolder();
    shell.rootFolder = Root().string() + "/";
    module = std::make_unique<TDataModulePython>(shell, options);
    notifiedShell = &shell;
    PythonLock lock(*module);
    module->Engine().AddModule({"fakeshell", {{"notify", NotifyShell, METH_NOARGS, "notify"}}, {}});
    module->Engine().SetModulePath({ScriptFolder()});
    module->Engine().ExecStrings({"import sys", "sys.dont_write_bytecode = True", "import meassys"});
  }

  void TearDown() override {
    module.reset();  // the interpreter stays with this thread
    notifiedShell = nullptr;
    pyengine::GetPythonEngine().ExecStrings(
        {"import sys", "for name in ('startup', 'calledbyexe', 'stacktrace', 'meassys'):",
         "    sys.modules.pop(name, None)", "    globals().pop(name, None)"});
  }

  // Runs script lines inside the interpreter lock.
  void Exec(const std::vector<std::string>& lines) {
    PythonLock lock(*module);
    module->Engine().ExecStrings(lines);
  }

  // str() of an expression evaluated in the main module.
  std::string Eval(const std::string& expression) {
    PythonLock lock(*module);
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    pyengine::Ref value = pyengine::Ref::Steal(PyRun_String(expression.c_str(), Py_eval_input, globals, globals));
    if (!value) return "<error " + pyengine::FetchErrorText() + ">";
    return pyengine::ObjectText(value.Get());
  }

  // Runs the expression on a script worker while the GUI thread serves
  // posted work; gives repr() of its value, or "<error class>: <text>".
  std::string OnWorker(const std::string& expression) {
    Exec({"import threading, fakeshell", "worker_answers = globals().get('worker_answers', [])"});
    const std::string answered = std::to_string(std::stoi(Eval("len(worker_answers)")) + 1);
    Exec({"def worker_run():",
          "    try:",
          "        worker_answers.append(repr(" + expression + "))",
          "    except Exception as error:",
          "        worker_answers.append(type(error).__name__ + ': ' + str(error))",
          "    fakeshell.notify()",
          "worker = threading.Thread(target=worker_run)", "worker.start()"});
    EXPECT_TRUE(shell.PumpUntil([&] { return Eval("len(worker_answers)") == answered; }));
    Exec({"worker.join()"});
    return Eval("worker_answers[-1]");
  }

  // The calls the scripts recorded, as Python prints the list.
  std::string Calls() { return Eval("meassys.calls"); }

  DataModuleOptions options;
  ShellType shell;
  FakeForm menu;
  std::unique_ptr<TDataModulePython> module;
};

using DataModuleTest = DataModuleTestWith<FakeShell>;

}  // namespace tavik::testing
