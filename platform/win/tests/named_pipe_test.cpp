#include "win/named_pipe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "manual_clock.h"
#include "temp_folder.h"
#include "win/last_error.h"
#include "win/named_objects.h"
#include "win/runtime_folder.h"

namespace {

using win::NamedPipe;
using win::NamedPipeServer;

constexpr const char* kPipe = "\\\\.\\pipe\\usbctl";

class NamedPipeTest : public ::testing::Test {
 protected:
  const std::string prefix = "nptest" + std::to_string(getpid()) + "_";
  wintest::ScopedEnv env{win::kObjectPrefixVariable, prefix.c_str()};
  wintest::ManualClock clock;
  wintest::ScopedClock installed{&clock};

  static std::string PathOf(const std::string& pipeName) {
    std::string why;
    return win::NamedPipePath(pipeName, why);
  }
};

// Reads until size bytes came; false when the connection ended first.
bool ReadExactly(NamedPipe& pipe, std::vector<char>& into, size_t size) {
  into.assign(size, 0);
  size_t done = 0;
  while (done < size) {
    size_t got = 0;
    if (!pipe.Read(into.data() + done, size - done, got)) return false;
    done += got;
  }
  return true;
}

TEST_F(NamedPipeTest, PipeNamesMapToSocketsInTheRuntimeFolder) {
  std::string why;
  const std::string folder = win::RuntimeFolder(why);
  ASSERT_FALSE(folder.empty()) << why;
  const std::string path = PathOf(kPipe);
  EXPECT_EQ(path, folder + "/tavik-" + std::to_string(getuid()) + "-" + prefix + "pipe-USBCTL.sock");
  EXPECT_EQ(PathOf("\\\\.\\PIPE\\UsbCtl"), path) << "names match without regard to case";
  EXPECT_NE(PathOf("\\\\.\\pipe\\usbcomm"), path);
  for (const char* bad : {"usbctl", "\\\\.\\pipe\\", "\\\\server\\pipe\\usbctl", "\\\\.\\pipes\\x"}) {
    EXPECT_EQ(win::NamedPipePath(bad, why), "") << bad;
    EXPECT_EQ(NamedPipe::Connect(bad, 0), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_NAME);
    EXPECT_EQ(NamedPipeServer::Create(bad), nullptr);
    EXPECT_FALSE(win::WaitNamedPipe(bad, 0));
  }
  wintest::ScopedEnv longPrefix(win::kObjectPrefixVariable, std::string(120, 'p').c_str());
  EXPECT_EQ(win::NamedPipePath(kPipe, why), "");
  EXPECT_NE(why.find("too long"), std::string::npos) << why;
}

TEST_F(NamedPipeTest, ServerSocketIsPrivateAndGoesWithTheServer) {
  const std::string path = PathOf(kPipe);
  {
    auto server = NamedPipeServer::Create(kPipe);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->SocketPath(), path);
    struct stat st{};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(NamedPipeTest, ClientWaitsForAServerThatAppearsWithinTheWait) {
  std::unique_ptr<NamedPipeServer> server;
  clock.onSleep = [&](uint64_t now) {
    if (now >= 1000 && !server) server = NamedPipeServer::Create(kPipe);
  };
  EXPECT_TRUE(win::WaitNamedPipe(kPipe, 5000));
  EXPECT_GE(clock.now, 1000u);
  EXPECT_LT(clock.now, 1100u);
  auto client = NamedPipe::Connect(kPipe, 5000);
  ASSERT_NE(client, nullptr);
  ASSERT_NE(server, nullptr);
  auto instance = server->Accept(0);
  ASSERT_NE(instance, nullptr);
  size_t count = 0;
  ASSERT_TRUE(client->Write("hi", 2, count));
  char buffer[2];
  ASSERT_TRUE(instance->Read(buffer, 2, count));
  EXPECT_EQ(std::string(buffer, count), "hi");
}

TEST_F(NamedPipeTest, ConnectAloneWaitsForTheServerToo) {
  std::unique_ptr<NamedPipeServer> server;
  clock.onSleep = [&](uint64_t now) {
    if (now >= 2500 && !server) server = NamedPipeServer::Create(kPipe);
  };
  auto client = NamedPipe::Connect(kPipe, 5000);
  ASSERT_NE(client, nullptr);
  EXPECT_GE(clock.now, 2500u);
  EXPECT_LT(clock.now, 2600u);
}

TEST_F(NamedPipeTest, ServerThatNeverAppearsFailsAfterTheWait) {
  EXPECT_FALSE(win::WaitNamedPipe(kPipe, 5000));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SEM_TIMEOUT);
  EXPECT_GE(clock.now, 5000u);
  const uint64_t start = clock.now;
  EXPECT_EQ(NamedPipe::Connect(kPipe, 5000), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_SEM_TIMEOUT);
  EXPECT_GE(clock.now - start, 5000u);
  EXPECT_LT(clock.now - start, 5100u);
}

TEST_F(NamedPipeTest, TextsOfOneByteAndOneMebibyteRoundTrip) {
  auto server = NamedPipeServer::Create(kPipe);
  ASSERT_NE(server, nullptr);
  auto client = NamedPipe::Connect(kPipe, 0);
  ASSERT_NE(client, nullptr);
  auto instance = server->Accept(0);
  ASSERT_NE(instance, nullptr);
  for (size_t size : {size_t{1}, size_t{1} << 20}) {
    std::vector<char> text(size);
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + size) & 0xFF);
    // The server echoes what it reads; the socket holds less than a
    // mebibyte, so writing and reading run at once.
    bool echoed = false;
    std::thread echo([&] {
      std::vector<char> got;
      size_t written = 0;
      echoed = ReadExactly(*instance, got, size) && instance->Write(got.data(), got.size(), written) &&
               written == size;
    });
    size_t written = 0;
    EXPECT_TRUE(client->Write(text.data(), text.size(), written));
    EXPECT_EQ(written, size);
    std::vector<char> back;
    EXPECT_TRUE(ReadExactly(*client, back, size));
    echo.join();
    EXPECT_TRUE(echoed);
    EXPECT_EQ(back, text) << size;
  }
}

TEST_F(NamedPipeTest, PeersCloseReadsAsZeroBytes) {
  auto server = NamedPipeServer::Create(kPipe);
  auto client = NamedPipe::Connect(kPipe, 0);
  ASSERT_NE(client, nullptr);
  auto instance = server->Accept(0);
  ASSERT_NE(instance, nullptr);
  client.reset();
  char buffer[8];
  size_t got = 5;
  EXPECT_FALSE(instance->Read(buffer, sizeof(buffer), got));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_BROKEN_PIPE);
  size_t written = 0;
  EXPECT_FALSE(instance->Write("x", 1, written));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NO_DATA);

  // Disconnect from another thread ends a blocked read the same way.
  client = NamedPipe::Connect(kPipe, 0);
  instance = server->Accept(0);
  ASSERT_NE(instance, nullptr);
  bool ok = true;
  win::DWORD error = 0;
  std::thread reader([&] {
    ok = client->Read(buffer, sizeof(buffer), got);
    error = win::GetLastError();
  });
  client->Disconnect();
  reader.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, win::ERROR_BROKEN_PIPE);
}

TEST_F(NamedPipeTest, LeftoverSocketIsReplacedAndALiveServerRefused) {
  const std::string path = PathOf(kPipe);
  // A socket file left by a server that ended without removing it.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  close(fd);
  ASSERT_EQ(access(path.c_str(), F_OK), 0);

  auto first = NamedPipeServer::Create(kPipe);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(NamedPipeServer::Create(kPipe), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PIPE_BUSY);
  EXPECT_NE(NamedPipe::Connect(kPipe, 0), nullptr) << "the refusal did not harm the first server";

  // A server whose socket was replaced leaves the new one alone.
  ASSERT_EQ(unlink(path.c_str()), 0);
  auto second = NamedPipeServer::Create(kPipe);
  ASSERT_NE(second, nullptr);
  first.reset();
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
  EXPECT_NE(NamedPipe::Connect(kPipe, 0), nullptr);
}

TEST_F(NamedPipeTest, AcceptEndsAfterItsTimeOrStop) {
  auto server = NamedPipeServer::Create(kPipe);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->Accept(0), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_SEM_TIMEOUT);
  win::DWORD error = 0;
  std::thread acceptor([&] {
    EXPECT_EQ(server->Accept(win::INFINITE), nullptr);
    error = win::GetLastError();
  });
  server->Stop();
  acceptor.join();
  EXPECT_EQ(error, win::ERROR_OPERATION_ABORTED);
  EXPECT_EQ(server->Accept(win::INFINITE), nullptr) << "a stopped server accepts no more";
}

TEST_F(NamedPipeTest, OneClientPerInstance) {
  auto server = NamedPipeServer::Create(kPipe);
  auto a = NamedPipe::Connect(kPipe, 0);
  auto b = NamedPipe::Connect(kPipe, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  auto first = server->Accept(0);
  auto second = server->Accept(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  size_t count = 0;
  ASSERT_TRUE(a->Write("A", 1, count));
  ASSERT_TRUE(b->Write("B", 1, count));
  char c = 0;
  ASSERT_TRUE(first->Read(&c, 1, count));
  EXPECT_EQ(c, 'A');
  ASSERT_TRUE(second->Read(&c, 1, count));
  EXPECT_EQ(c, 'B');
}

}  // namespace
