#include "virtualgpibdriver.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "commandcontext.h"
#include "manual_clock.h"
#include "parsetree.h"
#include "statushand.h"
#include "temp_folder.h"
#include "testcommandset.h"
#include "win/clock.h"
#include "win/named_objects.h"
#include "win/registry.h"

namespace {

using gpib::VirtualGpibDriver;
using gpib::WireRecord;
using vond::DriverMsg;

constexpr auto kBound = std::chrono::seconds(10);

// Set in the environment of this test program when it runs again as the
// controller of another instance's driver.
constexpr const char* kControllerVariable = "VGD_TEST_CONTROLLER";

// A clock that several threads may sleep on at once and that never moves: a
// sleep only yields. The driver's pauses then cost nothing, and its bounded
// wait for the threads at destruction cannot run out before they end.
class FrozenClock final : public win::Clock {
 public:
  uint64_t Milliseconds() override { return 0; }
  void SleepMilliseconds(win::DWORD) override { std::this_thread::yield(); }
};

// The controller's side of the three channels.
class Controller {
 public:
  Controller()
      : command_(win::Pipefile::Attach(gpib::kCommandChannel)),
        control_(win::Pipefile::Attach(gpib::kControlChannel)),
        results_(win::Pipefile::Attach(gpib::kResultsChannel)) {}

  bool Attached() const { return command_ && control_ && results_; }

  void Send(int32_t kind, const std::string& data = "", int32_t flag = 0) {
    const WireRecord header{kind, flag, 0, static_cast<int32_t>(data.size())};
    size_t written = 0;
    ASSERT_TRUE(command_->Write(&header, sizeof header, written));
    if (!data.empty()) {
      ASSERT_TRUE(command_->Write(data.data(), data.size(), written));
    }
  }

  // One record of "ResultsPipe1" with its bytes.
  std::pair<WireRecord, std::string> Response() {
    WireRecord header = Read<WireRecord>(*results_);
    std::string bytes(static_cast<size_t>(std::max(header.length, 0)), '\0');
    if (!bytes.empty()) ReadInto(*results_, bytes.data(), bytes.size());
    return {header, bytes};
  }

  // The bytes of the records up to the one carrying END, without its line feed.
  std::string ResponseMessage() {
    std::string text;
    for (;;) {
      auto [header, bytes] = Response();
      if (header.flag == gpib::kWireEnd) {
        EXPECT_EQ(bytes, "\n");
        return text;
      }
      if (header.length <= 0) {
        ADD_FAILURE() << "record without bytes";
        return text;
      }
      text += bytes;
    }
  }

  WireRecord ControlRecord() { return Read<WireRecord>(*control_); }

  // Reads status-byte records until one shows the bits set or clear.
  bool AwaitStatusBit(int32_t mask, bool on) {
    for (int i = 0; i < 100; ++i) {
      const WireRecord record = ControlRecord();
      if (record.kind == gpib::kWireStatusByte && ((record.value & mask) != 0) == on) return true;
    }
    return false;
  }
  bool AwaitMessageAvailable(bool on) { return AwaitStatusBit(0x10, on); }

 private:
  template <class T>
  T Read(win::Pipefile& channel) {
    T value{};
    ReadInto(channel, &value, sizeof value);
    return value;
  }
  // A bounded read: a channel that stays silent is aborted and the test fails.
  void ReadInto(win::Pipefile& channel, void* buffer, size_t length) {
    auto done = std::async(std::launch::async, [&] {
      size_t got = 0;
      return channel.Read(buffer, length, got);
    });
    if (done.wait_for(kBound) != std::future_status::ready) {
      channel.Abort();
      ADD_FAILURE() << "no bytes came";
    }
    EXPECT_EQ(done.get(), win::PIPEFILE_DONE);
  }

  std::unique_ptr<win::Pipefile> command_;
  std::unique_ptr<win::Pipefile> control_;
  std::unique_ptr<win::Pipefile> results_;
};

class VirtualGpibDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver = std::make_unique<VirtualGpibDriver>(0, stop.get(), &status, nullptr);
    driver->SetThreadHooks([this] { ++started; }, [this] { ++started; });
    BeforeLoops();
    reader = std::thread([this] { driver->RunReader(); });
    writer = std::thread([this] { driver->RunWriter(); });
    // As the server does, go on only when both loops run: the destructor
    // waits for running loops only.
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (started < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_EQ(started, 2);
    controller = std::make_unique<Controller>();
    ASSERT_TRUE(controller->Attached());
  }

  void TearDown() override {
    stop->Set();
    writer.join();
    driver.reset();
    reader.join();
  }

  // Set-up of the driver that must come before its loops run.
  virtual void BeforeLoops() {}

  std::string ReadChars(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      DriverMsg message;
      driver->DevRead(message);
      EXPECT_TRUE(message.IsChar()) << "kind " << message.Kind();
      text += static_cast<char>(message.GetByte());
    }
    return text;
  }

  int32_t NextKind() {
    DriverMsg message;
    driver->DevRead(message);
    return message.Kind();
  }

  void Respond(const std::string& text) {
    driver->DevWrite(text.data(), static_cast<int>(text.size()));
    driver->DevSendMessage(DriverMsg::MakeEvent(DriverMsg::kEndResponseMessage));
  }

  wintest::TempFolder registry;
  wintest::ScopedEnv registryEnv{win::kRegistryVariable, registry.path().c_str()};
  wintest::ScopedEnv prefixEnv{win::kObjectPrefixVariable,
                               ("vgdtest" + std::to_string(getpid())).c_str()};
  FrozenClock clock;
  wintest::ScopedClock installed{&clock};
  std::unique_ptr<win::NamedEvent> stop = win::NamedEvent::Create("", true, false);
  vond::StatusHandler status;
  std::unique_ptr<VirtualGpibDriver> driver;
  std::atomic<int> started{0};
  std::thread reader;
  std::thread writer;
  std::unique_ptr<Controller> controller;
};

// Waits, bounded, until the exchange control shows the state given with the
// parser blocked on input.
bool AwaitBlockedParser(VirtualGpibDriver& driver, int32_t state) {
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (std::chrono::steady_clock::now() < until) {
    const gpib::mepe::Status now = driver.Exchange().GetStatus();
    if (now.parserBlocked && now.state == state) return true;
    std::this_thread::yield();
  }
  return false;
}

TEST(VirtualGpibChunks, GrowWithTheRecordAndShrinkForShortOnes) {
  int32_t index = 0;
  EXPECT_EQ(gpib::NextChunkSize(70000, index), 4096);
  EXPECT_EQ(gpib::NextChunkSize(70000, index), 65536);
  EXPECT_EQ(gpib::NextChunkSize(70000, index), 262144);
  EXPECT_EQ(gpib::NextChunkSize(1000000, index), 262144);
  EXPECT_EQ(gpib::NextChunkSize(5, index), 256);
  EXPECT_EQ(index, 0);
}

TEST_F(VirtualGpibDriverTest, MessageEndingInLineFeedBringsNoSeparateEnd) {
  controller->Send(gpib::kWireData, "*RST\n", gpib::kWireEnd);
  EXPECT_EQ(ReadChars(5), "*RST\n");
  controller->Send(gpib::kWireData, "X");
  EXPECT_EQ(ReadChars(1), "X");
}

TEST_F(VirtualGpibDriverTest, MessageWithoutLineFeedEndsWithEnd) {
  controller->Send(gpib::kWireData, "*IDN?", gpib::kWireEnd);
  EXPECT_EQ(ReadChars(5), "*IDN?");
  EXPECT_EQ(NextKind(), DriverMsg::kEnd);
}

TEST_F(VirtualGpibDriverTest, LongRecordArrivesWholeWithEndOnlyAtTheEnd) {
  std::string data(70000, 'a');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  controller->Send(gpib::kWireData, data, gpib::kWireEnd);
  std::vector<uint8_t> buffer(80000);
  int count = 0;
  DriverMsg message;
  driver->DevReadBytes(buffer.data(), 80000, count, nullptr, 0, true, message);
  ASSERT_EQ(count, 70000);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), data);
  EXPECT_EQ(message.Kind(), DriverMsg::kEnd);
}

TEST_F(VirtualGpibDriverTest, BulkReadStopsAtABytePastItsClass) {
  uint8_t table[256] = {};
  for (int c = '0'; c <= '9'; ++c) table[c] = 1;
  controller->Send(gpib::kWireData, "123,4\n", gpib::kWireEnd);
  uint8_t buffer[16];
  int count = 0;
  DriverMsg message;
  driver->DevReadBytes(buffer, 16, count, table, 1, false, message);
  EXPECT_EQ(std::string(buffer, buffer + count), "123");
  EXPECT_EQ(ReadChars(1), ",");
  driver->DevPushBack(DriverMsg(message));
}

TEST_F(VirtualGpibDriverTest, PushedBackCharacterIsReadAgain) {
  controller->Send(gpib::kWireData, "AB", gpib::kWireEnd);
  DriverMsg first;
  driver->DevRead(first);
  ASSERT_TRUE(first.IsChar('A'));
  EXPECT_TRUE(driver->DevPushBack(first));
  EXPECT_EQ(ReadChars(2), "AB");
  EXPECT_EQ(NextKind(), DriverMsg::kEnd);
}

TEST_F(VirtualGpibDriverTest, ResponseWaitsForTalkRequestAndEndsWithItsOwnLineFeed) {
  Respond("1.5");
  EXPECT_TRUE(controller->AwaitMessageAvailable(true));
  controller->Send(gpib::kWireTalkRequest);
  auto [data, bytes] = controller->Response();
  EXPECT_EQ(data.kind, gpib::kWireData);
  EXPECT_EQ(data.flag, 0);
  EXPECT_EQ(bytes, "1.5");
  auto [end, lineFeed] = controller->Response();
  EXPECT_EQ(end.kind, gpib::kWireData);
  EXPECT_EQ(end.flag, gpib::kWireEnd);
  EXPECT_EQ(lineFeed, "\n");
  EXPECT_TRUE(controller->AwaitMessageAvailable(false));
}

TEST_F(VirtualGpibDriverTest, DeviceClearDropsResponsesAndUnreadBytes) {
  controller->Send(gpib::kWireTalkRequest);
  Respond("OLD");
  EXPECT_TRUE(controller->AwaitMessageAvailable(true));
  EXPECT_TRUE(controller->AwaitMessageAvailable(false));  // sent, not read
  Respond("WAITING");
  controller->Send(gpib::kWireDeviceClear);
  DriverMsg clear;
  driver->DevReadHighPriority(clear, true);
  ASSERT_EQ(clear.Kind(), DriverMsg::kDeviceClear);
  driver->DevClearDone();
  controller->Send(gpib::kWireTalkRequest);
  Respond("NEW");
  auto [header, bytes] = controller->Response();
  EXPECT_EQ(bytes, "NEW");
}

// A response committed between the writer's finding "Output" empty and its
// clearing of message available (the hook runs in that gap, on the writer's
// thread) keeps the bit while it waits for the controller: read when the
// writer next finds the output empty, after sending it, the bit is still set.
class WriterRaceTest : public VirtualGpibDriverTest {
 protected:
  void BeforeLoops() override {
    driver->SetOutputFoundEmptyHook([this] {
      if (!armed) return;
      const int call = ++emptyFound;
      if (call == 1) Respond("LATE");
      if (call == 2) availableWhenSent = status.ReadCondition(vond::StatusHandler::kStatusByte, *driver) & 0x10;
    });
  }
  std::atomic<bool> armed{false};
  std::atomic<int> emptyFound{0};
  std::atomic<int> availableWhenSent{-1};
};

TEST_F(WriterRaceTest, AResponseCommittedAsTheWriterFindsTheOutputEmptyKeepsMessageAvailable) {
  // Armed once the controller listens; a marker makes the writer look again.
  armed = true;
  DriverMsg marker;
  marker.SetMarker(1);
  driver->DevSendMessage(marker);
  EXPECT_TRUE(controller->AwaitMessageAvailable(true));
  controller->Send(gpib::kWireTalkRequest);
  auto [header, bytes] = controller->Response();
  EXPECT_EQ(bytes, "LATE");
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (emptyFound < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_GE(emptyFound, 2);
  EXPECT_EQ(availableWhenSent, 0x10);
  EXPECT_TRUE(controller->AwaitMessageAvailable(false));
}

TEST_F(VirtualGpibDriverTest, StatusByteGoesOutAfterTheEnableRegister) {
  driver->DevSetStatusByte(0x50, 0x10);
  const WireRecord enable = controller->ControlRecord();
  const WireRecord statusByte = controller->ControlRecord();
  EXPECT_EQ(enable.kind, gpib::kWireEnableRegister);
  EXPECT_EQ(enable.value, 0x10);
  EXPECT_EQ(statusByte.kind, gpib::kWireStatusByte);
  EXPECT_EQ(statusByte.value, 0x50);
  EXPECT_EQ(statusByte.length, 0);
}

TEST_F(VirtualGpibDriverTest, NewMessageInterruptsAnUnreadResponse) {
  controller->Send(gpib::kWireData, "Q?\n", gpib::kWireEnd);
  EXPECT_EQ(ReadChars(2), "Q?");
  driver->DevNotifyQuery(1);
  EXPECT_EQ(ReadChars(1), "\n");
  driver->DevNotifyQuery(0);
  EXPECT_EQ(driver->Exchange().GetStatus().state, gpib::mepe::kResponse);
  Respond("OLD");
  EXPECT_TRUE(controller->AwaitMessageAvailable(true));
  controller->Send(gpib::kWireData, "X\n", gpib::kWireEnd);
  EXPECT_EQ(NextKind(), DriverMsg::kQueryInterrupted);
  // The unread response is gone before the parser has reported the error.
  EXPECT_TRUE(controller->AwaitMessageAvailable(false));
  driver->DevClearDone();
  EXPECT_EQ(ReadChars(2), "X\n");
  controller->Send(gpib::kWireTalkRequest);
  Respond("NEW");
  auto [header, bytes] = controller->Response();
  EXPECT_EQ(bytes, "NEW");
}

TEST_F(VirtualGpibDriverTest, QueryErrorRecordSetsTheQueryErrorBit) {
  status.SetEnable(vond::StatusHandler::kStandardEvent, 0x04, *driver);
  driver->DevSendMessage(DriverMsg::MakeEvent(DriverMsg::kQueryUnterminated));
  // Bit 5 of the status byte sums up the enabled standard events.
  EXPECT_TRUE(controller->AwaitStatusBit(0x20, true));
}

TEST_F(VirtualGpibDriverTest, TalkRequestWhileTheParserWaitsIsUnterminated) {
  controller->Send(gpib::kWireData, "A");
  EXPECT_EQ(ReadChars(1), "A");
  auto blocked = std::async(std::launch::async, [&] { return NextKind(); });
  // The parser's wait gives GETCH_BLOCKED before it blocks.
  while (!driver->Exchange().GetStatus().parserBlocked) std::this_thread::yield();
  controller->Send(gpib::kWireTalkRequest);
  ASSERT_EQ(blocked.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(blocked.get(), DriverMsg::kQueryUnterminated);
}

TEST_F(VirtualGpibDriverTest, StopReleasesABlockedParser) {
  auto blocked = std::async(std::launch::async, [&] { return NextKind(); });
  while (!driver->Exchange().GetStatus().parserBlocked) std::this_thread::yield();
  stop->Set();
  ASSERT_EQ(blocked.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(blocked.get(), DriverMsg::kEndOfFile);
  DriverMsg control;
  driver->DevReadHighPriority(control, true);
  EXPECT_EQ(control.Kind(), DriverMsg::kEndOfFile);
}

// The controller's part of the exchange below, run in a second process.
TEST(VirtualGpibControllerProcess, AsksForTheIdentity) {
  if (!std::getenv(kControllerVariable)) GTEST_SKIP() << "runs only as the peer of another test";
  Controller controller;
  ASSERT_TRUE(controller.Attached());
  controller.Send(gpib::kWireData, "*IDN?", gpib::kWireEnd);
  controller.Send(gpib::kWireTalkRequest);
  auto [data, bytes] = controller.Response();
  EXPECT_EQ(bytes, "ACME,1");
  EXPECT_EQ(data.flag, 0);
  auto [end, lineFeed] = controller.Response();
  EXPECT_EQ(lineFeed, "\n");
  EXPECT_EQ(end.flag, gpib::kWireEnd);
}

TEST_F(VirtualGpibDriverTest, ControllerInAnotherProcess) {
  wintest::ScopedEnv role{kControllerVariable, "1"};
  std::string filter = "--gtest_filter=VirtualGpibControllerProcess.*";
  char* argv[] = {const_cast<char*>("gpibdriver_tests"), filter.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ), 0);
  EXPECT_EQ(ReadChars(5), "*IDN?");
  EXPECT_EQ(NextKind(), DriverMsg::kEnd);
  Respond("ACME,1");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

constexpr const char* kNoError = "0,\"No error;Queue empty - No events to report\"";

// The command processor over the test command set running on the driver, as
// the server runs it, with the controller on the channels.
class ProcessorOverVirtualGpibTest : public VirtualGpibDriverTest {
 protected:
  void SetUp() override {
    VirtualGpibDriverTest::SetUp();
    if (HasFatalFailure()) return;
    vondtest::RegisterTestCommands(tree);
    context = std::make_unique<vond::CommandContext>(tree, &status);
    processor = std::async(std::launch::async, [this] { context->Run(*driver); });
  }

  void TearDown() override {
    stop->Set();
    if (processor.valid()) {
      ASSERT_EQ(processor.wait_for(kBound), std::future_status::ready) << "the processor did not end";
    }
    VirtualGpibDriverTest::TearDown();
  }

  // Asks for the next queued error and reads the answer. The driver takes the
  // talk request only after the query, so it cannot find the query unfinished.
  std::string NextError() {
    controller->Send(gpib::kWireData, ":SYST:ERR?\n", gpib::kWireEnd);
    controller->Send(gpib::kWireTalkRequest);
    return controller->ResponseMessage();
  }

  vond::ParseTree tree;
  std::unique_ptr<vond::CommandContext> context;
  std::future<void> processor;
};

TEST_F(ProcessorOverVirtualGpibTest, AnsweredQueryIsReadByTheController) {
  controller->Send(gpib::kWireData, "*IDN?\n", gpib::kWireEnd);
  EXPECT_TRUE(controller->AwaitMessageAvailable(true));
  controller->Send(gpib::kWireTalkRequest);
  EXPECT_EQ(controller->ResponseMessage(), "TAVIK,MZR400A,0,1.0");
  EXPECT_EQ(NextError(), kNoError);
}

TEST_F(ProcessorOverVirtualGpibTest, NewMessageBeforeTheResponseIsReadReportsInterrupted) {
  controller->Send(gpib::kWireData, "*IDN?\n", gpib::kWireEnd);
  // The response waits in the driver and the processor waits for input.
  ASSERT_TRUE(AwaitBlockedParser(*driver, gpib::mepe::kResponse));
  // The answer to this query comes only once the processor has reported the
  // error and told the driver that the clear is done.
  const std::string error = NextError();
  // The standard text alone: the new message left no context to add.
  EXPECT_EQ(error, "-410,\"Query INTERRUPTED\"");
  EXPECT_EQ(NextError(), kNoError);
}

TEST_F(ProcessorOverVirtualGpibTest, TalkRequestBeforeTheQueryEndsReportsUnterminated) {
  controller->Send(gpib::kWireData, "*IDN?");
  // The processor has read the five characters and waits for more.
  ASSERT_TRUE(AwaitBlockedParser(*driver, gpib::mepe::kReadNoBrq));
  controller->Send(gpib::kWireTalkRequest);
  // The talk request waits until the answer is ready: the query must not be
  // unterminated again.
  controller->Send(gpib::kWireData, ":SYST:ERR?\n", gpib::kWireEnd);
  ASSERT_TRUE(AwaitBlockedParser(*driver, gpib::mepe::kResponse));
  controller->Send(gpib::kWireTalkRequest);
  EXPECT_EQ(controller->ResponseMessage(), "-420,\"Query UNTERMINATED;,*IDN?\"");
  EXPECT_EQ(NextError(), kNoError);
}

TEST_F(ProcessorOverVirtualGpibTest, StopReleasesEveryBlockedThreadAndTheDriverEnds) {
  // The writer holds a response until a talk request that never comes, the
  // processor waits for input and the reader for the controller.
  controller->Send(gpib::kWireData, "*IDN?\n", gpib::kWireEnd);
  ASSERT_TRUE(controller->AwaitMessageAvailable(true));
  ASSERT_TRUE(AwaitBlockedParser(*driver, gpib::mepe::kResponse));
  stop->Set();
  ASSERT_EQ(processor.wait_for(kBound), std::future_status::ready);
  auto writerEnded = std::async(std::launch::async, [this] { writer.join(); });
  ASSERT_EQ(writerEnded.wait_for(kBound), std::future_status::ready);
  auto destroyed = std::async(std::launch::async, [this] { driver.reset(); });
  ASSERT_EQ(destroyed.wait_for(kBound), std::future_status::ready);
  reader.join();
  // Nothing is left for the fixture to stop.
  writer = std::thread([] {});
  reader = std::thread([] {});
}

}  // namespace
