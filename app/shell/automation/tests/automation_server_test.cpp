// The automation server with the command-line client as its peer, the data
// module's GUI thread pumped by the test.

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "data_module_fixture.h"
#include "shell/automation_server.h"
#include "tavik_testing/shell_quoted.h"

namespace tavik::testing {
namespace {

class AutomationTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    server = AutomationServer::Start(*module, AutomationServer::PipeName("test" + std::to_string(getpid())));
    ASSERT_NE(server, nullptr);
    std::string why;
    socketPath = win::NamedPipePath(AutomationServer::PipeName("test" + std::to_string(getpid())), why);
  }
  void TearDown() override {
    server.reset();
    DataModuleTest::TearDown();
  }

  // Runs the client with the arguments on another thread while this (GUI)
  // thread serves the data module; its output.
  std::string Client(const std::string& arguments) {
    std::atomic<bool> done = false;
    std::string output;
    std::thread client([&] {
      const std::string command =
          "python3 " + tavik_testing::ShellQuoted(std::string(TAVIK_SOURCE_DIR) + "/tools/internal_command.py") + " " +
          tavik_testing::ShellQuoted(socketPath) + " " + arguments;
      if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
      }
      done = true;
      shell.Notify();
    });
    shell.PumpUntil([&] { return done.load(); }, std::chrono::seconds(30));
    client.join();
    return output;
  }

  // The server's threads change the count without waking the GUI thread:
  // looks again until it matches, at most 10 s.
  bool LiveObjectsBecome(int count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server->LiveObjects() != count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::yield();
    }
    return true;
  }

  std::unique_ptr<AutomationServer> server;
  std::string socketPath;
};

TEST_F(AutomationTest, ReadsAndSetsMenuValuesByName) {
  EXPECT_EQ(Client("get Span"), "-200 \n");  // no menu form
  module->Forms().SetMenuForm(&menu);
  menu.values["Span"] = "10M";
  EXPECT_EQ(Client("get Span"), "0 10M\n");
  EXPECT_EQ(Client("set Span 20M"), "0\n");
  EXPECT_EQ(menu.values["Span"], "20M");
  EXPECT_EQ(Client("get Unknown"), "-100 \n");
  EXPECT_EQ(server->LiveObjects(), 0);
}

TEST_F(AutomationTest, EachConnectionIsOneLiveObject) {
  auto first = win::NamedPipe::Connect(AutomationServer::PipeName("test" + std::to_string(getpid())), 5000);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(LiveObjectsBecome(1));
  // A malformed request (code 7) ends that connection.
  const char request[] = {8, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  size_t written = 0;
  ASSERT_TRUE(first->Write(request, sizeof request, written));
  char byte = 0;
  size_t got = 1;
  EXPECT_FALSE(first->Read(&byte, 1, got));
  // Once the client sees the end, the object no longer holds the program.
  EXPECT_EQ(server->LiveObjects(), 0);
}

}  // namespace
}  // namespace tavik::testing
