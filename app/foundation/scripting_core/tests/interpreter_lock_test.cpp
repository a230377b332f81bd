#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "data_module_fixture.h"

namespace tavik::testing {
namespace {

// A script thread ticks a counter through this module; the test watches it.
struct ThreadProbe {
  std::atomic<long> ticks{0};
  FakeShell* shell = nullptr;
};
ThreadProbe* probe = nullptr;

PyObject* Tick(PyObject*, PyObject*) {
  ++probe->ticks;
  probe->shell->Notify();
  Py_RETURN_NONE;
}

PyObject* LockPanel(PyObject*, PyObject* args) {
  int locked = 0;
  if (!PyArg_ParseTuple(args, "i:lock", &locked)) return nullptr;
  TDataModulePython::Current()->SetPanelLockState(locked != 0);
  Py_RETURN_NONE;
}

PyObject* Message(PyObject*, PyObject* args) {
  const char* text = nullptr;
  if (!PyArg_ParseTuple(args, "s:message", &text)) return nullptr;
  ShowNormalMessage(text);
  Py_RETURN_NONE;
}

// The menu value a script worker reads, as the automation interface does.
PyObject* MenuValue(PyObject*, PyObject* args) {
  const char* name = nullptr;
  if (!PyArg_ParseTuple(args, "s:menu", &name)) return nullptr;
  std::string value;
  int errorCode = 0;
  TDataModulePython::Current()->GetMenuCommandValue(name, value, errorCode);
  return Py_BuildValue("is", errorCode, value.c_str());
}

class InterpreterLock : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    threadProbe.shell = &shell;
    probe = &threadProbe;
    PythonLock lock(*module);
    module->Engine().AddModule({"threadprobe",
                                {{"tick", Tick, METH_NOARGS, "tick"}, {"lock", LockPanel, METH_VARARGS, "lock"},
                                 {"message", Message, METH_VARARGS, "message"},
                                 {"menu", MenuValue, METH_VARARGS, "menu"}},
                                {}});
  }
  void TearDown() override {
    Exec({"stop.set()", "worker.join()"});
    DataModuleTest::TearDown();
    probe = nullptr;
  }
  bool TicksPass(long count) {
    long target = threadProbe.ticks + count;
    return shell.PumpUntil([&] { return threadProbe.ticks >= target; });
  }
  ThreadProbe threadProbe;
};

const std::vector<std::string> kTickingThread = {
    "import threading, threadprobe",
    "stop = threading.Event()",
    "def run():",
    "    while not stop.is_set():",
    "        threadprobe.tick()",
    "worker = threading.Thread(target=run, daemon=True)",
};

TEST_F(InterpreterLock, NestedEnterKeepsTheInterpreterUntilTheOutermostLeave) {
  Exec(kTickingThread);
  module->EnterPython();
  module->Engine().ExecStrings({"worker.start()"});
  EXPECT_TRUE(pyengine::HoldsInterpreterLock());
  module->EnterPython();  // a component event fired from inside a module function
  EXPECT_EQ(module->PythonNesting(), 2);
  module->LeavePython();
  EXPECT_EQ(module->PythonNesting(), 1);
  // CPython's own answer: this thread still holds the interpreter lock, so
  // the script thread cannot run.
  EXPECT_TRUE(pyengine::HoldsInterpreterLock());
  module->LeavePython();
  EXPECT_EQ(module->PythonNesting(), 0);
  EXPECT_FALSE(pyengine::HoldsInterpreterLock());
  EXPECT_TRUE(TicksPass(100)) << "the script thread makes no progress outside the interpreter";
  module->EnterPython();
  EXPECT_TRUE(pyengine::HoldsInterpreterLock());
  module->LeavePython();
}

TEST_F(InterpreterLock, ScriptThreadsRunBetweenEventCalls) {
  module->RunStartupScript("StartUp()");
  Exec(kTickingThread);
  Exec({"worker.start()"});
  for (int key = 0; key < 20; ++key) {
    EXPECT_EQ(module->CallKeyEvent(key), key);
    EXPECT_FALSE(pyengine::HoldsInterpreterLock());
    EXPECT_TRUE(TicksPass(1));
  }
}

TEST_F(InterpreterLock, ScriptThreadReachesTheGuiThreadWithTheInterpreterReleased) {
  module->Forms().SetMenuForm(&menu);
  std::string seenByGuiWork;
  // The GUI-thread work enters the interpreter itself: that can only happen
  // when the waiting script thread gave up the interpreter lock.
  menu.onLockDisplay = [&] {
    PythonLock lock(*module);
    module->Engine().ExecStrings({"inside = threading.current_thread() is threading.main_thread()"});
    seenByGuiWork = "entered";
  };
  Exec(kTickingThread);
  Exec({"def run():", "    threadprobe.lock(1)", "    stop.wait()",
        "worker = threading.Thread(target=run, daemon=True)", "worker.start()"});
  EXPECT_TRUE(shell.PumpUntil([&] { return shell.Read(shell.panelLock); }));
  EXPECT_TRUE(menu.lockDisplay);
  EXPECT_EQ(menu.lockDisplayThread, std::this_thread::get_id());
  EXPECT_EQ(seenByGuiWork, "entered");
  EXPECT_EQ(Eval("inside"), "True");
}

TEST_F(InterpreterLock, AScriptThreadPostsMessagesWithoutWaitingForTheGuiThread) {
  Exec(kTickingThread);
  Exec({"def run():", "    threadprobe.message('from a thread')", "    stop.wait()",
        "worker = threading.Thread(target=run, daemon=True)", "worker.start()"});
  EXPECT_TRUE(shell.PumpUntil([&] { return win::QueuedMessageCount(shell.MainWindowHandle()) == 1; }));
  EXPECT_EQ(shell.Read(shell.messageText), "from a thread");
  EXPECT_EQ(shell.Posted(), (std::vector<std::pair<int, int>>{{kEventClassMessageLine, kShowMessageText}}));
}

TEST_F(InterpreterLock, WorkOnTheGuiThreadRunsAtOnceAndPassesFailuresBack) {
  Exec(kTickingThread);  // so TearDown finds a worker to stop
  Exec({"worker.start()"});
  int runs = 0;
  EXPECT_EQ(module->Gui().Run([&] { ++runs; }), GuiWork::Done);
  EXPECT_EQ(runs, 1);
  std::atomic<bool> failed{false};
  std::thread other([&] {
    try {
      module->Gui().Run([] { throw std::runtime_error("widget gone"); });
    } catch (const std::runtime_error& error) {
      failed = std::string(error.what()) == "widget gone";
    }
    shell.Notify();
  });
  EXPECT_TRUE(shell.PumpUntil([&] { return failed.load(); }));
  other.join();
}

TEST_F(InterpreterLock, TheGuiThreadsLockIsRefusedOnAnotherThread) {
  Exec(kTickingThread);
  Exec({"worker.start()"});
  std::string outcome;
  std::thread other([&] {
    try {
      PythonLock lock(*module);
      outcome = "entered";
    } catch (const WrongThreadError&) {
      outcome = "refused";
    }
  });
  other.join();
  EXPECT_EQ(outcome, "refused");
  EXPECT_EQ(module->PythonNesting(), 0);
  EXPECT_TRUE(TicksPass(1)) << "the script thread still runs";
}

// The worker reads a menu value while the GUI thread waits for it in a script.
const std::vector<std::string> kMenuReader = {
    "import threading, threadprobe, fakeshell",
    "stop = threading.Event()",
    "result = []",
    "def run():",
    "    result.append(threadprobe.menu('Span'))",
    "    fakeshell.notify()",
    "worker = threading.Thread(target=run)",
};

// The same with another limit for the GUI thread's answer.
template <long long LimitMilliseconds>
class InterpreterLockWaiting : public InterpreterLock {
 protected:
  void SetUp() override {
    options.guiWaitLimit = std::chrono::milliseconds(LimitMilliseconds);
    InterpreterLock::SetUp();
  }
};
using InterpreterLockShortWait = InterpreterLockWaiting<100>;
using InterpreterLockLongWait = InterpreterLockWaiting<3600 * 1000>;

TEST_F(InterpreterLockShortWait, AGuiThreadScriptJoiningAMenuReaderEndsWithTheUnknownAnswer) {
  module->Forms().SetMenuForm(&menu);
  menu.values["Span"] = "10 MHz";
  Exec(kMenuReader);
  Exec({"worker.start()", "worker.join()"});  // hangs for good when the wait is not bounded
  EXPECT_EQ(Eval("result"), "[(-100, '')]");
  // With the GUI thread free again, the same read gets the value.
  Exec({"worker = threading.Thread(target=run)", "worker.start()"});
  EXPECT_TRUE(shell.PumpUntil([&] { return Eval("len(result)") == "2"; }));
  EXPECT_EQ(Eval("result[1]"), "(0, '10 MHz')");
}

TEST_F(InterpreterLockLongWait, TerminateJoiningAMenuReaderIsNotKeptWaiting) {
  module->Forms().SetMenuForm(&menu);
  menu.values["Span"] = "10 MHz";
  module->RunStartupScript("StartUp()");
  Exec(kMenuReader);
  Exec({"import meassys", "def terminate():", "    worker.start()", "    worker.join()",
        "meassys.answers['Terminate'] = terminate"});
  module->ShutDownScripts();  // with an hour's limit, only the refusal lets this return
  EXPECT_EQ(Eval("result"), "[(-100, '')]");
  EXPECT_NE(Calls().find("'Terminate'"), std::string::npos);
}

}  // namespace
}  // namespace tavik::testing
