#include <atomic>

#include "data_module_fixture.h"
#include "scripting/gui_thread.h"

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

class InterpreterLock : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    threadProbe.shell = &shell;
    probe = &threadProbe;
    PythonLock lock(*module);
    module->Engine().AddModule({"threadprobe",
                                {{"tick", Tick, METH_NOARGS, "tick"}, {"lock", LockPanel, METH_VARARGS, "lock"},
                                 {"message", Message, METH_VARARGS, "message"}},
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
  RunOnGuiThread(shell, [&] { ++runs; });
  EXPECT_EQ(runs, 1);
  std::atomic<bool> failed{false};
  std::thread other([&] {
    try {
      RunOnGuiThread(shell, [] { throw std::runtime_error("widget gone"); });
    } catch (const std::runtime_error& error) {
      failed = std::string(error.what()) == "widget gone";
    }
    shell.Notify();
  });
  EXPECT_TRUE(shell.PumpUntil([&] { return failed.load(); }));
  other.join();
}

}  // namespace
}  // namespace tavik::testing
