#include "win/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "temp_folder.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Process, ExitCodesComeBack) {
  for (int code : {0, 7, 255}) {
    auto p = win::Process::Start("/bin/sh", {"-c", "exit " + std::to_string(code)});
    ASSERT_NE(p, nullptr) << win::LastProcessError();
    EXPECT_GT(p->Id(), 0);
    EXPECT_EQ(p->Wait(win::INFINITE), win::WAIT_OBJECT_0);
    EXPECT_EQ(p->ExitCode(), code);
    EXPECT_EQ(p->Wait(0), win::WAIT_OBJECT_0);
  }
}

TEST(Process, ArgumentsArriveVerbatimInTheWorkingFolder) {
  wintest::TempFolder folder;
  const std::vector<std::string> tricky = {"two words", "$HOME", "a;b|c", "'\"", "", "*"};
  std::vector<std::string> args = {
      "-c",
      "import os, sys\n"
      "open('out.txt', 'w').write(repr(sys.argv[1:]) + '\\n' + os.getcwd())"};
  args.insert(args.end(), tricky.begin(), tricky.end());
  auto p = win::Process::Start(kPython, args, folder.path().string());
  ASSERT_NE(p, nullptr) << win::LastProcessError();
  ASSERT_EQ(p->Wait(30000), win::WAIT_OBJECT_0);
  ASSERT_EQ(p->ExitCode(), 0);
  std::string expected = "['two words', '$HOME', 'a;b|c', '\\'\"', '', '*']\n" +
                         std::filesystem::canonical(folder.path()).string();
  EXPECT_EQ(ReadFile(folder.path() / "out.txt"), expected);
}

TEST(Process, InheritsOnlyTheStandardDescriptors) {
  wintest::TempFolder folder;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Numbers the child's own descriptors never get, deliberately without close-on-exec.
  ASSERT_EQ(dup2(fds[0], 100), 100);
  ASSERT_EQ(dup2(fds[1], 101), 101);
  close(fds[0]);
  close(fds[1]);
  fds[0] = 100;
  fds[1] = 101;
  auto p = win::Process::Start(
      kPython,
      {"-c",
       "import os\n"
       "fds = os.listdir('/proc/self/fd')\n"
       "open('fds.txt', 'w').write(' '.join(fds))"},
      folder.path().string());
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Wait(30000), win::WAIT_OBJECT_0);
  close(fds[0]);
  close(fds[1]);
  std::istringstream listed(ReadFile(folder.path() / "fds.txt"));
  int fd = -1;
  int above2 = 0;
  while (listed >> fd) {
    EXPECT_NE(fd, fds[0]);
    EXPECT_NE(fd, fds[1]);
    if (fd > 2) ++above2;
  }
  EXPECT_LE(above2, 1);  // only the one the listing itself opened
}

TEST(Process, RunningProgramTimesOutAndCanBeKilled) {
  auto p = win::Process::Start("sleep", {"600"});
  ASSERT_NE(p, nullptr) << win::LastProcessError();
  EXPECT_EQ(p->Wait(0), win::WAIT_TIMEOUT);
  EXPECT_EQ(p->Wait(10), win::WAIT_TIMEOUT);
  EXPECT_EQ(p->ExitCode(), std::nullopt);
  EXPECT_TRUE(p->Kill());
  EXPECT_EQ(p->Wait(10000), win::WAIT_OBJECT_0);
  EXPECT_EQ(p->ExitCode(), 128 + 9);
  EXPECT_FALSE(p->Kill());
}

TEST(Process, StartFailuresSayWhy) {
  EXPECT_EQ(win::Process::Start("/no/such/program", {}), nullptr);
  EXPECT_NE(win::LastProcessError().find("/no/such/program"), std::string::npos);
  EXPECT_EQ(win::Process::Start("noSuchProgramOnPath", {}), nullptr);
  EXPECT_EQ(win::Process::Start("/bin/sh", {"-c", "exit 0"}, "/no/such/folder"), nullptr);
  EXPECT_NE(win::LastProcessError().find("/no/such/folder"), std::string::npos);
  EXPECT_EQ(win::Process::Start("", {}), nullptr);
}

}  // namespace
