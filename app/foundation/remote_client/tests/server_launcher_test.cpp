// The launcher against a stand-in "scpihost" that records its arguments and
// working folder, then runs until it is killed.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "remote/server_launcher.h"

namespace tavik::remote {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

class ServerLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "launcher_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    const fs::path server = folder / "scpihost";
    std::ofstream(server) << "#!/bin/sh\necho \"$*|$(pwd)\" >> launches\nexec sleep 600\n";
    fs::permissions(server, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::vector<std::string> Launches() const {
    std::vector<std::string> lines;
    std::ifstream file(folder / "launches");
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  // Waits, at most 10 s, until the launcher sees its server run and the
  // server has written its line.
  bool WaitForLaunch(ServerLauncher& launcher, size_t count) {
    const auto end = std::chrono::steady_clock::now() + seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (launcher.Running() && Launches().size() >= count) return true;
      std::this_thread::yield();
    }
    return false;
  }

  fs::path folder;
};

TEST_F(ServerLauncherTest, StartsInItsFolderAndAStartWhileRunningOnlyStores) {
  ServerLauncher launcher(folder.string());
  EXPECT_FALSE(launcher.Running());
  launcher.Start(5, ServerLauncher::kVirtualMode);
  ASSERT_TRUE(WaitForLaunch(launcher, 1));
  EXPECT_EQ(Launches(), std::vector<std::string>{"-V -P 5|" + folder.string()});

  launcher.Start(8, 7);
  EXPECT_EQ(launcher.Address(), 8);
  EXPECT_EQ(launcher.Mode(), 7);
  EXPECT_TRUE(launcher.Running());

  launcher.Terminate();
  ASSERT_TRUE(launcher.WaitIdle(seconds(10)));
  EXPECT_FALSE(launcher.Running());
  EXPECT_EQ(Launches().size(), 1u);

  launcher.Start(5, 7);
  ASSERT_TRUE(WaitForLaunch(launcher, 2));
  EXPECT_EQ(Launches().back(), "-P 5|" + folder.string());
  launcher.Terminate();
  ASSERT_TRUE(launcher.WaitIdle(seconds(10)));
}

TEST_F(ServerLauncherTest, MissingProgramEndsTheLaunchAtOnce) {
  ServerLauncher launcher((folder / "nowhere").string());
  launcher.Start(5, 1);
  ASSERT_TRUE(launcher.WaitIdle(seconds(10)));
  EXPECT_FALSE(launcher.Running());
  launcher.Terminate();
}

}  // namespace
}  // namespace tavik::remote
