#include "win/pipefile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "child_process.h"
#include "manual_clock.h"
#include "temp_folder.h"
#include "win/last_error.h"
#include "win/registry.h"

namespace {

using win::Pipefile;
using win::PipefileIo;
using wintest::UniqueName;

constexpr auto kBound = std::chrono::seconds(10);

// Lets a test wait until a seam has seen something happen on another thread.
class Watch {
 public:
  void Note() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  int Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kBound, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

class PipefileTest : public ::testing::Test {
 protected:
  wintest::TempFolder registry;
  wintest::ScopedEnv env{win::kRegistryVariable, registry.path().c_str()};
  wintest::ManualClock clock;
  wintest::ScopedClock installed{&clock};

  static std::optional<win::DWORD> RecordValue(const std::string& channel, const std::string& name) {
    auto key = win::RegistryKey::Open(std::string(win::kPipefileKey) + "\\" + channel);
    return key ? key->GetDword(name) : std::nullopt;
  }
};

TEST_F(PipefileTest, OwnerPublishesRecordAndNames) {
  const std::string channel = UniqueName("publish");
  Pipefile pipe(channel);
  ASSERT_TRUE(pipe.IsOpen());
  EXPECT_EQ(pipe.RegistryPath(), "Software\\Norvale\\Pipefile\\" + channel);
  EXPECT_EQ(pipe.ReadEventName(), channel + "ReadEvent");
  EXPECT_EQ(pipe.WriteEventName(), channel + "WriteEvent");
  EXPECT_EQ(RecordValue(channel, "pid"), static_cast<win::DWORD>(getpid()));
  EXPECT_TRUE(RecordValue(channel, "readPipe").has_value());
  EXPECT_TRUE(RecordValue(channel, "writePipe").has_value());
  EXPECT_EQ(clock.now, 100u) << "construction lets 100 ms pass";
}

TEST_F(PipefileTest, NamesAreCutToSeventyNineCharacters) {
  const std::string channel(90, 'c');
  Pipefile pipe(channel);
  EXPECT_EQ(pipe.RegistryPath().size(), 79u);
  EXPECT_EQ(pipe.ReadEventName(), channel.substr(0, 79));
  EXPECT_EQ(pipe.WriteEventName(), channel.substr(0, 79));
}

// Counts the writes and, at each, takes the read event's signal of the write
// before it.
class CountingWrites : public PipefileIo {
 public:
  ssize_t Write(int, const void*, size_t size) override {
    if (readEvent && readEvent->Wait(0) == win::WAIT_OBJECT_0) ++signals;
    sizes.push_back(size);
    return static_cast<ssize_t>(size);
  }
  std::unique_ptr<win::NamedEvent> readEvent;
  std::vector<size_t> sizes;
  int signals = 0;
};

TEST_F(PipefileTest, WriteGoesOutInPiecesOfHalfAMebibyteEachSignalled) {
  CountingWrites io;
  Pipefile pipe(UniqueName("pieces"), &io);
  ASSERT_TRUE(pipe.IsOpen());
  io.readEvent = win::NamedEvent::Open(pipe.ReadEventName());
  ASSERT_NE(io.readEvent, nullptr);
  std::vector<char> data(1200000, 'x');
  size_t written = 0;
  EXPECT_TRUE(pipe.Write(data.data(), data.size(), written));
  EXPECT_EQ(written, 1200000u);
  EXPECT_EQ(io.sizes, (std::vector<size_t>{524288, 524288, 151424}));
  if (io.readEvent->Wait(0) == win::WAIT_OBJECT_0) ++io.signals;
  EXPECT_EQ(io.signals, 3);
}

// Notes every read and every look that finds the pipe empty.
class WatchedIo : public PipefileIo {
 public:
  ssize_t Read(int fd, void* buffer, size_t size) override {
    ssize_t n = PipefileIo::Read(fd, buffer, size);
    {
      std::lock_guard<std::mutex> lock(mutex);
      reads.push_back(n);
    }
    readSeen.Note();
    return n;
  }
  bool Waiting(int fd, size_t& count) override {
    bool ok = PipefileIo::Waiting(fd, count);
    if (ok && count == 0) emptySeen.Note();
    return ok;
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    ssize_t n = PipefileIo::Write(fd, data, size);
    if (n < 0 && errno == EAGAIN) fullSeen.Note();
    return n;
  }
  std::mutex mutex;
  std::vector<ssize_t> reads;
  Watch readSeen, emptySeen, fullSeen;
};

TEST_F(PipefileTest, ReadWaitsForTheRestInASecondStep) {
  WatchedIo io;
  Pipefile pipe(UniqueName("steps"), &io);
  ASSERT_TRUE(pipe.IsOpen());
  size_t written = 0;
  ASSERT_TRUE(pipe.Write("0123456789", 10, written));
  char buffer[16] = {};
  size_t got = 0;
  int result = -1;
  std::thread reader([&] { result = pipe.Read(buffer, sizeof(buffer), got); });
  ASSERT_TRUE(io.readSeen.WaitFor(1));
  ASSERT_TRUE(pipe.Write("abcdef", 6, written));
  reader.join();
  EXPECT_EQ(result, win::PIPEFILE_DONE);
  EXPECT_EQ(got, 16u);
  EXPECT_EQ(std::string(buffer, 16), "0123456789abcdef");
  EXPECT_EQ(io.reads, (std::vector<ssize_t>{10, 6}));
}

TEST_F(PipefileTest, AbortEndsAWaitingReadAndClearsTheFlag) {
  WatchedIo io;
  Pipefile pipe(UniqueName("abort"), &io);
  ASSERT_TRUE(pipe.IsOpen());
  char buffer[4];
  size_t got = 99;
  int result = -1;
  win::DWORD error = 0;
  const int looksBefore = io.emptySeen.Count();  // construction looked once
  std::thread reader([&] {
    result = pipe.Read(buffer, sizeof(buffer), got);
    error = win::GetLastError();
  });
  ASSERT_TRUE(io.emptySeen.WaitFor(looksBefore + 1));
  pipe.Abort();
  reader.join();
  EXPECT_EQ(result, win::PIPEFILE_ABORTED);
  EXPECT_EQ(error, win::ERROR_OPERATION_ABORTED);
  EXPECT_EQ(got, 0u);
  // The flag was cleared: the next read runs to its end.
  size_t written = 0;
  ASSERT_TRUE(pipe.Write("wxyz", 4, written));
  EXPECT_EQ(pipe.Read(buffer, sizeof(buffer), got), win::PIPEFILE_DONE);
  EXPECT_EQ(std::string(buffer, 4), "wxyz");
}

TEST_F(PipefileTest, AbortEndsAWriteWaitingForRoom) {
  WatchedIo io;
  Pipefile pipe(UniqueName("full"), &io);
  ASSERT_TRUE(pipe.IsOpen());
  std::vector<char> data(4 << 20, 'f');  // more than the pipe holds
  size_t written = 0;
  bool ok = true;
  win::DWORD error = 0;
  std::thread writer([&] {
    ok = pipe.Write(data.data(), data.size(), written);
    error = win::GetLastError();
  });
  ASSERT_TRUE(io.fullSeen.WaitFor(1));
  pipe.Abort();
  writer.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, win::ERROR_OPERATION_ABORTED);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, data.size());
}

TEST_F(PipefileTest, DiscardDropsWaitingBytesAndResetsEvents) {
  const std::string channel = UniqueName("discard");
  Pipefile pipe(channel);
  ASSERT_TRUE(pipe.IsOpen());
  auto readEvent = win::NamedEvent::Open(pipe.ReadEventName());
  auto writeEvent = win::NamedEvent::Open(pipe.WriteEventName());
  size_t written = 0;
  ASSERT_TRUE(pipe.Write("stale", 5, written));
  writeEvent->Set();
  const uint64_t before = clock.now;
  pipe.Discard();
  EXPECT_EQ(clock.now - before, 100u);
  EXPECT_EQ(readEvent->Wait(0), win::WAIT_TIMEOUT);
  EXPECT_EQ(writeEvent->Wait(0), win::WAIT_TIMEOUT);
  ASSERT_TRUE(pipe.Write("new", 3, written));
  char buffer[3];
  size_t got = 0;
  EXPECT_EQ(pipe.Read(buffer, 3, got), win::PIPEFILE_DONE);
  EXPECT_EQ(std::string(buffer, 3), "new");
}

TEST_F(PipefileTest, WaitingCountsTheBytesNotYetReadWithoutAPause) {
  const std::string channel = UniqueName("waiting");
  Pipefile pipe(channel);
  ASSERT_TRUE(pipe.IsOpen());
  const uint64_t before = clock.now;
  EXPECT_EQ(pipe.Waiting(), 0u);
  size_t written = 0;
  ASSERT_TRUE(pipe.Write("twelve bytes", 12, written));
  EXPECT_EQ(pipe.Waiting(), 12u);
  char buffer[5];
  size_t got = 0;
  ASSERT_EQ(pipe.Read(buffer, 5, got), win::PIPEFILE_DONE);
  EXPECT_EQ(pipe.Waiting(), 7u);
  pipe.Discard();
  EXPECT_EQ(pipe.Waiting(), 0u);
  // Only the discard let time pass.
  EXPECT_EQ(clock.now - before, 100u);
}

// A peer that attaches the moment the record appears and writes at once,
// as a controller does that has no other sign of the owner being ready.
class PeerWritesOnPublication : public PipefileIo {
 public:
  bool PublishRecord(const std::string& keyPath, win::DWORD pid, win::DWORD readPipe,
                     win::DWORD writePipe) override {
    if (!PipefileIo::PublishRecord(keyPath, pid, readPipe, writePipe)) return false;
    const std::string channel = keyPath.substr(std::string(win::kPipefileKey).size() + 1);
    peer = Pipefile::Attach(channel);
    size_t written = 0;
    sent = peer && peer->Write("*IDN?\n", 6, written) && written == 6;
    return true;
  }
  std::unique_ptr<Pipefile> peer;
  bool sent = false;
};

TEST_F(PipefileTest, BytesAPeerWritesRightAfterPublicationAreKept) {
  PeerWritesOnPublication io;
  Pipefile pipe(UniqueName("eager"), &io);
  ASSERT_TRUE(pipe.IsOpen());
  ASSERT_TRUE(io.sent);
  // A mark behind the peer's bytes, so that a read cannot wait for ever
  // when they were dropped.
  size_t written = 0;
  ASSERT_TRUE(pipe.Write("#", 1, written));
  char buffer[6] = {};
  size_t got = 0;
  ASSERT_EQ(pipe.Read(buffer, 1, got), win::PIPEFILE_DONE);
  ASSERT_EQ(buffer[0], '*') << "the peer's first message was dropped";
  ASSERT_EQ(pipe.Read(buffer + 1, 5, got), win::PIPEFILE_DONE);
  EXPECT_EQ(std::string(buffer, 6), "*IDN?\n");
}

TEST_F(PipefileTest, ConstructionResetsEventsLeftSignalledByAnEarlierChannel) {
  const std::string channel = UniqueName("stale");
  auto readEvent = win::NamedEvent::Create(channel + "ReadEvent", false, false);
  auto writeEvent = win::NamedEvent::Create(channel + "WriteEvent", false, false);
  readEvent->Set();
  writeEvent->Set();
  Pipefile pipe(channel);
  ASSERT_TRUE(pipe.IsOpen());
  EXPECT_EQ(readEvent->Wait(0), win::WAIT_TIMEOUT);
  EXPECT_EQ(writeEvent->Wait(0), win::WAIT_TIMEOUT);
}

TEST_F(PipefileTest, NewOwnerOverwritesTheRecordOfALiveOne) {
  const std::string channel = UniqueName("overwrite");
  wintest::Pipe ready, quit;
  pid_t first = wintest::StartChild([&] {
    Pipefile theirs(channel);
    if (!theirs.IsOpen()) return 1;
    ready.Send('r');
    return quit.Receive(30000) == 'q' ? 0 : 2;
  });
  ASSERT_EQ(ready.Receive(), 'r');
  EXPECT_EQ(RecordValue(channel, "pid"), static_cast<win::DWORD>(first));
  {
    Pipefile mine(channel);
    EXPECT_TRUE(mine.IsOpen());
    EXPECT_EQ(RecordValue(channel, "pid"), static_cast<win::DWORD>(getpid()));
  }
  quit.Send('q');
  EXPECT_EQ(wintest::WaitChild(first), 0);
}

// Publication fails as when the system has no resources left.
class FailingRecord : public PipefileIo {
 public:
  bool PublishRecord(const std::string&, win::DWORD, win::DWORD, win::DWORD) override { return false; }
};

TEST_F(PipefileTest, FailedRecordLeavesTheChannelClosed) {
  FailingRecord io;
  const std::string channel = UniqueName("unpublished");
  Pipefile pipe(channel, &io);
  EXPECT_FALSE(pipe.IsOpen());
  EXPECT_FALSE(RecordValue(channel, "pid").has_value());
  size_t written = 1;
  EXPECT_FALSE(pipe.Write("x", 1, written));
  EXPECT_EQ(written, 0u);
  char c;
  size_t got = 1;
  EXPECT_EQ(pipe.Read(&c, 1, got), win::PIPEFILE_FAILED);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_EQ(Pipefile::Attach(channel), nullptr);
}

TEST_F(PipefileTest, RecordStaysAfterTheOwnerIsGone) {
  const std::string channel = UniqueName("stays");
  { Pipefile pipe(channel); }
  EXPECT_EQ(RecordValue(channel, "pid"), static_cast<win::DWORD>(getpid()));
}

TEST_F(PipefileTest, AttachExchangesBytesBothWays) {
  const std::string channel = UniqueName("attach");
  Pipefile owner(channel);
  std::string why;
  auto peer = Pipefile::Attach(channel, nullptr, &why);
  ASSERT_NE(peer, nullptr) << why;
  EXPECT_TRUE(peer->IsOpen());
  size_t written = 0, got = 0;
  char buffer[4];
  ASSERT_TRUE(owner.Write("ping", 4, written));
  EXPECT_EQ(peer->Read(buffer, 4, got), win::PIPEFILE_DONE);
  EXPECT_EQ(std::string(buffer, 4), "ping");
  ASSERT_TRUE(peer->Write("pong", 4, written));
  EXPECT_EQ(owner.Read(buffer, 4, got), win::PIPEFILE_DONE);
  EXPECT_EQ(std::string(buffer, 4), "pong");
}

// Expects the owner to run as some other user.
class OtherOwner : public PipefileIo {
 public:
  uid_t ExpectedOwner() override { return getuid() + 1; }
};

TEST_F(PipefileTest, AttachRefusesAnOwnerOfAnotherUser) {
  const std::string channel = UniqueName("foreign");
  Pipefile owner(channel);
  OtherOwner io;
  std::string why;
  EXPECT_EQ(Pipefile::Attach(channel, &io, &why), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_NE(why.find("another user"), std::string::npos) << why;
}

TEST_F(PipefileTest, AttachFailsWithoutRecordOrOwner) {
  std::string why;
  EXPECT_EQ(Pipefile::Attach(UniqueName("never"), nullptr, &why), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);

  const std::string channel = UniqueName("killed");
  wintest::Pipe ready;
  pid_t owner = wintest::StartChild([&] {
    Pipefile theirs(channel);
    ready.Send(theirs.IsOpen() ? 'r' : 'f');
    while (true) pause();
    return 0;
  });
  ASSERT_EQ(ready.Receive(), 'r');
  kill(owner, SIGKILL);
  EXPECT_EQ(wintest::WaitChild(owner), 128 + SIGKILL);
  EXPECT_EQ(RecordValue(channel, "pid"), static_cast<win::DWORD>(owner));
  EXPECT_EQ(Pipefile::Attach(channel, nullptr, &why), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_NE(why.find("has ended"), std::string::npos) << why;
}

}  // namespace
