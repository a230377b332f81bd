// The client through the staged library on the simulated bus, with a device
// in a child process that reads the query and sends a long reply.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "remote/gpib_client.h"
#include "win/library.h"

namespace tavik::remote {
namespace {

constexpr int kDeviceAddress = 5;

// A reply of 150000 bytes with zeros among them: two full pieces and a short one.
std::string LongReply() {
  std::string reply;
  for (int i = 0; reply.size() < 150000; ++i) reply.push_back(char(i % 251));
  return reply;
}

// The device's side, in the child: listens at its address, reads the query,
// sends the reply. The exit status tells what went wrong.
[[noreturn]] void RunDevice(int readyFd) {
  win::HMODULE library = win::LoadLibraryFromFolder(TAVIK_STAGE_MEASDLL, "GPIB-32.DLL");
  if (!library) _exit(10);
  auto ibfind = reinterpret_cast<gpib::GpibFind>(win::GetProcAddress(library, "ibfind"));
  auto set = [&](const char* name) { return reinterpret_cast<gpib::GpibSet>(win::GetProcAddress(library, name)); };
  auto ibrd = reinterpret_cast<gpib::GpibRead>(win::GetProcAddress(library, "ibrd"));
  auto ibwrt = reinterpret_cast<gpib::GpibWrite>(win::GetProcAddress(library, "ibwrt"));
  auto* ibcnt = static_cast<int32_t*>(win::GetProcAddress(library, "user_ibcnt"));
  const int board = ibfind("GPIB0");
  if (board < 0 || (set("ibpad")(board, kDeviceAddress) & gpib::ERR) || (set("ibtmo")(board, gpib::T10s) & gpib::ERR))
    _exit(11);
  if (write(readyFd, "r", 1) != 1) _exit(12);
  char query[100];
  if (ibrd(board, query, sizeof query) & gpib::ERR) _exit(13);
  if (std::string(query, size_t(*ibcnt)) != "DATA?\n") _exit(14);
  const std::string reply = LongReply();
  if (ibwrt(board, reply.data(), int32_t(reply.size())) & gpib::ERR) _exit(15);
  _exit(0);
}

TEST(GpibClientOnTheBus, LongReplyWithZerosArrivesWhole) {
  setenv("TAVIK_OBJECT_PREFIX", ("remoteclient" + std::to_string(getpid()) + "_").c_str(), 1);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    RunDevice(ready[1]);
  }
  close(ready[1]);
  char byte = 0;
  const bool deviceReady = read(ready[0], &byte, 1) == 1;
  close(ready[0]);

  if (deviceReady) {
    GpibLibrary library;
    ASSERT_TRUE(library.Load(TAVIK_STAGE_MEASDLL));
    GpibClient client(library.Calls());
    EXPECT_GT(client.Initiate(), 0);
    ASSERT_TRUE(client.SetTimeout(gpib::T10s));
    const auto [status, reply] = client.SendQuery(kDeviceAddress, "DATA?\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reply.size(), 150000u);
    EXPECT_TRUE(reply == LongReply());
    client.Terminate();
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  EXPECT_TRUE(deviceReady);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "device exit " << WEXITSTATUS(wstatus);
}

}  // namespace
}  // namespace tavik::remote
