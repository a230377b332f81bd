// The engine backend driven over its pipe: a scripted stand-in that speaks
// the protocol (always), and GNU Octave itself when octave-cli is installed.

#include "sorrel/MGraph.h"
#include "sorrel/MatlabAutomation.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/VecCplx32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace Sorrel {
namespace {

constexpr long kException = static_cast<long>(static_cast<int>(0x80020009));

class EngineSetting {
 public:
  explicit EngineSetting(const char* program) {
    setenv("TAVIK_MATLAB", "octave", 1);
    if (program) setenv("TAVIK_OCTAVE", program, 1);
  }
  ~EngineSetting() {
    unsetenv("TAVIK_MATLAB");
    unsetenv("TAVIK_OCTAVE");
  }
};

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    // A folder this user may not read holds nothing it could start.
    std::error_code unreadable;
    if (std::filesystem::exists(std::filesystem::path(folders.substr(start, end - start)) / program, unreadable))
      return true;
    start = end + 1;
  }
  return false;
}

TEST(EngineOverPipe, FramesCommandsErrorsAndMatrices) {
  EngineSetting setting(FAKE_ENGINE);
  MatlabAutomation client(false);
  ASSERT_TRUE(client.IsConnected());
  EXPECT_EQ(client.Execute("disp('hello')"), 0);
  EXPECT_STREQ(client.GetLastOutput(), "hello\n");
  EXPECT_EQ(client.Execute("error('bad thing')"), kException);
  EXPECT_STREQ(client.GetLastOutput(), "bad thing");

  VecReal64 values(6);
  for (int i = 0; i < 6; ++i) values[i] = i + 0.5;  // rows (0.5 1.5 2.5) and (3.5 4.5 5.5)
  EXPECT_EQ(client.PutFullMatrix("m", values, 2, 3), 0);
  int rows = 0, columns = 0;
  VecReal64 back;
  EXPECT_EQ(client.GetMatrix("m", rows, columns, back), 0);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(columns, 3);
  ASSERT_EQ(back.GetSize(), 6);
  EXPECT_EQ(back[1], 3.5);  // the engine's storage order: columns
  EXPECT_EQ(back[2], 1.5);

  EXPECT_EQ(client.PutCharArray("t", "some text"), 0);
  char* text = nullptr;
  EXPECT_EQ(client.GetCharArray("t", text), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "some text");
  delete[] text;
  EXPECT_EQ(client.Quit(), 0);
  EXPECT_FALSE(client.IsConnected());
}

TEST(EngineOverPipe, MissingProgramIsNoEngine) {
  EngineSetting setting("/nonexistent/octave-cli");
  MatlabAutomation client(false);
  EXPECT_FALSE(client.IsConnected());
  EXPECT_THROW(MGraph graph("x"), SorrelException);
}

TEST(EngineOverPipe, SelfTestWithTheStandIn) {
  EngineSetting setting(FAKE_ENGINE);
  UnitTestRecorder recorder;
  EXPECT_TRUE(MGraph::UnitTest(recorder));
}

// Opt-in: runs only where GNU Octave is installed.
TEST(EngineOverPipe, GnuOctave) {
  if (!OnPath("octave-cli")) GTEST_SKIP() << "octave-cli is not installed";
  EngineSetting setting(nullptr);
  UnitTestRecorder recorder;
  EXPECT_TRUE(MGraph::UnitTest(recorder));
  MatlabAutomation client(false);
  ASSERT_TRUE(client.IsConnected());
  EXPECT_EQ(client.Execute("error('boom')"), kException);
  EXPECT_NE(std::strstr(client.GetLastOutput(), "boom"), nullptr);
}

}  // namespace
}  // namespace Sorrel
