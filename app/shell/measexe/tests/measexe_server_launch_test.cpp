// StartGPIBParser, TerminateGPIBParser and GetGPIBParserState through the
// data module's launcher, against a stand-in "scpihost" in a library folder
// of the test's own: it notes its arguments and working folder, then runs
// until killed or, when told so by a file beside it, ends by itself.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "main_window_fake.h"

namespace tavik::testing {
namespace server_launch {

namespace fs = std::filesystem;
using std::chrono::seconds;

class ServerLaunchTest : public ModuleTest {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "measexe_launch_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    const fs::path server = folder_ / "scpihost";
    std::ofstream(server) << "#!/bin/sh\n"
                             "echo \"$*|$(pwd)\" >> launches\n"
                             "if [ -e end-at-once ]; then exit 3; fi\n"
                             "exec sleep 600\n";
    fs::permissions(server, fs::perms::owner_all);
    options.libraryFolder = folder_.string();
    ModuleTest::SetUp();
  }
  void TearDown() override {
    Exec({"measexe.TerminateGPIBParser()"});
    module->Launcher().WaitIdle(seconds(10));
    ModuleTest::TearDown();
    fs::remove_all(folder_);
  }

  std::vector<std::string> Launches() const {
    std::vector<std::string> lines;
    std::ifstream file(folder_ / "launches");
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  // Waits, at most 10 s, until the scripts see a server running and the
  // stand-in has noted its launch number count.
  bool WaitForRunningLaunch(size_t count) {
    const auto end = std::chrono::steady_clock::now() + seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (Eval("measexe.GetGPIBParserState()") == "1" && Launches().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::string Line(const std::string& arguments) const { return arguments + "|" + folder_.string(); }

  fs::path folder_;
};

TEST_F(ServerLaunchTest, StartsTheServerInItsFolderWithTheModesArguments) {
  EXPECT_EQ(Eval("measexe.GetGPIBParserState()"), "0");
  Exec({"measexe.StartGPIBParser(5, measexe.GPIB_CONNECT_MODE_VIRTUAL)"});
  ASSERT_TRUE(WaitForRunningLaunch(1));
  EXPECT_EQ(Launches(), std::vector<std::string>{Line("-V -P 5")});

  // A start while the server runs only stores the address and mode.
  Exec({"measexe.StartGPIBParser(8, 7)"});
  EXPECT_EQ(module->Launcher().Address(), 8);
  EXPECT_EQ(module->Launcher().Mode(), 7);
  EXPECT_EQ(Eval("measexe.GetGPIBParserState()"), "1");

  Exec({"measexe.TerminateGPIBParser()"});
  ASSERT_TRUE(module->Launcher().WaitIdle(seconds(10)));
  EXPECT_EQ(Eval("measexe.GetGPIBParserState()"), "0");
  EXPECT_EQ(Launches().size(), 1u);

  Exec({"measexe.StartGPIBParser(5, 7)"});
  ASSERT_TRUE(WaitForRunningLaunch(2));
  EXPECT_EQ(Launches().back(), Line("-P 5"));
}

// The launcher waits on its server: one that ends by itself leaves the state
// idle without a terminate, and a later start launches it again.
TEST_F(ServerLaunchTest, AServerThatEndsByItselfLeavesTheStateIdle) {
  std::ofstream(folder_ / "end-at-once").put('\n');
  Exec({"measexe.StartGPIBParser(6, 1)"});
  ASSERT_TRUE(module->Launcher().WaitIdle(seconds(10)));
  EXPECT_EQ(Eval("measexe.GetGPIBParserState()"), "0");
  EXPECT_EQ(Launches(), std::vector<std::string>{Line("-P 6")});

  Exec({"measexe.StartGPIBParser(6, 1)"});
  ASSERT_TRUE(module->Launcher().WaitIdle(seconds(10)));
  EXPECT_EQ(Launches().size(), 2u);
}

}  // namespace server_launch
}  // namespace tavik::testing
