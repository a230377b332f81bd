#include "data_module_fixture.h"

namespace tavik::testing {
namespace {

using Startup = DataModuleTest;

const ScriptEntry kCalledByExeEntries[] = {
    ScriptEntry::KeyEvent,       ScriptEntry::ActiveEvent,        ScriptEntry::ModeUserEvent,
    ScriptEntry::MacroUserEvent, ScriptEntry::RemoteUserEvent,    ScriptEntry::RemoteUsbUserEvent,
    ScriptEntry::SaveConfig,     ScriptEntry::CheckTemperature,   ScriptEntry::ViewActivate,
    ScriptEntry::StopThreads,    ScriptEntry::StartThreads,       ScriptEntry::Terminate,
};

TEST_F(Startup, RunsTheScriptsInOrderAndBindsEveryEntryPoint) {
  module->Forms().SetMenuForm(&menu);
  std::string callsWhenShown;
  shell.onShowMainWindow = [&] { callsWhenShown = Eval("meassys.calls"); };
  shell.onHook = [&] { EXPECT_EQ(module->PythonNesting(), 0); };
  module->RunStartupScript("StartUp()");

  EXPECT_EQ(shell.hookCalls, 1);
  EXPECT_EQ(callsWhenShown, "[('StartUp',)]");
  EXPECT_EQ(Calls(), "[('StartUp',), ('InitStartUp',)]");
  EXPECT_EQ(shell.mainWindowShown, 1);
  EXPECT_EQ(shell.statusLine.repaints, 1);
  EXPECT_EQ(menu.repaints, 1);
  for (ScriptEntry entry : kCalledByExeEntries) EXPECT_TRUE(module->IsBound(entry)) << int(entry);
  EXPECT_TRUE(module->IsBound(ScriptEntry::StackTrace));
  EXPECT_TRUE(shell.Posted().empty());
  EXPECT_EQ(module->PythonNesting(), 0);
  EXPECT_FALSE(pyengine::HoldsInterpreterLock());
}

TEST_F(Startup, ModulePathIsProgramAndScriptFolderBeforeTheStandardEntries) {
  std::string standard = Eval("sys.path[1:]");  // the fixture put the script folder first
  module->RunStartupScript("StartUp()");
  EXPECT_EQ(Eval("sys.path[:2] == [" + std::string("'") + ProgramFolder() + "', '" + ScriptFolder() + "']"), "True");
  EXPECT_EQ(Eval("sys.path[2:]"), standard);
  EXPECT_EQ(Eval("sys.modules['calledbyexe'].__file__.startswith('" + ScriptFolder() + "')"), "True");
  Exec({"sys.modules.pop('json', None)", "import json, numpy"});  // the standard library stays reachable
}

TEST_F(Startup, AFailingStartUpIsShownAndTheStartGoesOn) {
  Exec({"def fail():", "    raise RuntimeError('start failed')", "meassys.answers['StartUp'] = fail"});
  module->RunStartupScript("StartUp()");
  EXPECT_EQ(shell.errorText, "RuntimeError: start failed");
  EXPECT_EQ(shell.Posted(), (std::vector<std::pair<int, int>>{{kEventClassMessageLine, kShowErrorText}}));
  EXPECT_EQ(shell.mainWindowShown, 1);
  EXPECT_EQ(Calls(), "[('StartUp',), ('InitStartUp',)]");
  for (ScriptEntry entry : kCalledByExeEntries) EXPECT_TRUE(module->IsBound(entry)) << int(entry);
  // The rest of the failed script did not run: stacktrace was never imported.
  EXPECT_FALSE(module->IsBound(ScriptEntry::StackTrace));
}

TEST_F(Startup, MissingOrUncallableEntryPointsStayEmptyWithoutAMessage) {
  Exec({"meassys.replaced['KeyEvent'] = meassys.MISSING", "meassys.replaced['ViewActivate'] = 5"});
  module->RunStartupScript("StartUp()");
  EXPECT_FALSE(module->IsBound(ScriptEntry::KeyEvent));
  EXPECT_FALSE(module->IsBound(ScriptEntry::ViewActivate));
  EXPECT_TRUE(module->IsBound(ScriptEntry::ActiveEvent));
  for (int key : {312, 0, -5}) EXPECT_EQ(module->CallKeyEvent(key), key);
  module->CallViewActivate();
  EXPECT_EQ(Calls(), "[('StartUp',), ('InitStartUp',)]");
  EXPECT_TRUE(shell.Posted().empty());
}

TEST_F(Startup, MissingScriptFolderIsShownAndNothingIsBound) {
  shell.rootFolder = (Root() / "nowhere").string() + "/";
  module->RunStartupScript("StartUp()");
  // Both script parts fail: the import, then the call of the module that is not there.
  EXPECT_EQ(shell.Posted().size(), 2u);
  EXPECT_EQ(shell.errorText, "NameError: name 'startup' is not defined");
  EXPECT_EQ(shell.mainWindowShown, 1);
  for (ScriptEntry entry : kCalledByExeEntries) EXPECT_FALSE(module->IsBound(entry));
}

TEST_F(Startup, StackTraceHookFetchesTheTextOnceTheFunctionIsBound) {
  shell.onHook = [&] { module->FetchStackTrace(); };
  module->RunStartupScript("StartUp()");
  EXPECT_EQ(module->StackTraceText(), "");  // nothing bound at the first start
  Exec({"meassys.answers['StackTrace'] = lambda: ['frame', 1]"});
  module->FetchStackTrace();
  EXPECT_EQ(module->StackTraceText(), "['frame', 1]");
  Exec({"def fail():", "    raise IndexError('deep')", "meassys.answers['StackTrace'] = fail"});
  EXPECT_THROW(module->FetchStackTrace(), pyengine::PythonError);
  EXPECT_EQ(module->PythonNesting(), 0);
}

TEST_F(Startup, ScriptOutputReachesTheShellLineByLine) {
  Exec({"meassys.answers['StartUp'] = lambda: print('hello', 42)",
        "meassys.answers['InitStartUp'] = lambda: print('caf\\xe9\\nsecond', end='')"});
  module->RunStartupScript("StartUp()");
  Exec({"sys.stdout.flush()"});
  EXPECT_EQ(shell.output, (std::vector<std::string>{"hello 42", "caf\xe9", "second"}));
}

class ConsoleStartup : public DataModuleTest {
 protected:
  ConsoleStartup() { options.consoleOutput = true; }
};

TEST_F(ConsoleStartup, ScriptOutputStaysOnTheConsoleAndErrorsAreWrittenThere) {
  EXPECT_EQ(Eval("sys.stdout is sys.__stdout__"), "True");
  ::testing::internal::CaptureStdout();
  module->ShowPythonError("ValueError: shown");
  std::string written = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(written, "ValueError: shown\n");
  EXPECT_EQ(shell.errorText, "ValueError: shown");
}

TEST_F(Startup, WindowedBuildWritesNothingToStandardOutput) {
  ::testing::internal::CaptureStdout();
  module->ShowPythonError("ValueError: shown");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace tavik::testing
