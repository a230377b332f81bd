#include <stdexcept>
#include <vector>

#include "python_test_support.h"

namespace {

using ScriptOutput = EngineTest;

TEST_F(ScriptOutput, ReachesTheSinkLineByLine) {
  std::vector<std::string> lines;
  engine().RedirectOutput([&lines](const std::string& line) { lines.push_back(line); });
  engine().ExecStrings({"import sys", "print('first')", "print('two\\nlines', 3)",
                        "sys.stderr.write('err\\xe9')", "print('held back', end='')"});
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "two", "lines 3"}));
  engine().FlushOutput();
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "two", "lines 3", "held back", "err\xe9"}));
  EXPECT_EQ(EvalText("sys.stdout.write('abc')"), "3");
  EXPECT_THROW(engine().ExecStrings({"sys.stdout.write(b'bytes')"}), pyengine::PythonError);
  engine().RestoreConsoleOutput();
  EXPECT_EQ(EvalText("sys.stdout is sys.__stdout__ and sys.stderr is sys.__stderr__"), "True");
}

TEST_F(ScriptOutput, AFailingSinkBecomesAScriptError) {
  engine().RedirectOutput([](const std::string&) { throw std::runtime_error("sink is gone"); });
  try {
    engine().ExecStrings({"print('lost')"});
    FAIL();
  } catch (const pyengine::PythonError& error) {
    EXPECT_STREQ(error.what(), "RuntimeError: sink is gone");
  }
  engine().RestoreConsoleOutput();
}

}  // namespace
