/*
 * Drives a StatusHandler through its public calls and checks register values, the error queue and
 * what a sink is told. Most tests pass a RecordingSink, whose call list is cleared just before the
 * step under test, so that an expected list proves both the content and the number of
 * notifications. Errors go in through PushError, which can set a standard event bit and queue the
 * entry; both surface as summary bits in the status byte. The later tests cover concurrent
 * callers, a scripted driver as the sink, and arguments that end the process.
 */
#include "statushand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "scripteddevice.h"

namespace {

using vond::EeInfo;
using vond::EeRecord;
using vond::IntSet;
using vond::StatusHandler;

constexpr int kQues = StatusHandler::kQuestionable;
constexpr int kOper = StatusHandler::kOperation;
constexpr int kEsr = StatusHandler::kStandardEvent;
constexpr int kStb = StatusHandler::kStatusByte;

// Keeps each notification as a (status byte, service request enable) pair in arrival order, so a
// missing, repeated or misordered call makes the comparison fail.
struct RecordingSink : vond::StatusByteSink {
  std::vector<std::pair<int32_t, int32_t>> calls;
  void UpdateStatusByte(int32_t stb, int32_t sre) override { calls.emplace_back(stb, sre); }
};

EeInfo Error(int32_t code) {
  EeInfo info;
  info.SetError(code);
  return info;
}

// Probes both ends of each block of one hundred codes, because an off-by-one in the division would
// show there first. -350 lies inside the -3xx block yet has no bit, and its neighbours -349 and
// -351 pin the exception to that one code. INT32_MIN has no positive counterpart in 32 bits, so a
// lookup that negates the code first would overflow on it.
TEST(StatusHandler, EsrBitForCodeTable) {
  const std::pair<int32_t, int32_t> cases[] = {
      {-100, 5}, {-199, 5}, {-113, 5}, {-200, 4}, {-299, 4}, {-222, 4},
      {-300, 3}, {-349, 3}, {-350, StatusHandler::kNoBit}, {-351, 3}, {-399, 3},
      {-400, 2}, {-499, 2}, {-500, 7}, {-599, 7}, {-600, 6}, {-699, 6},
      {-700, 1}, {-799, 1}, {-800, 0}, {-899, 0},
      {0, StatusHandler::kNoBit}, {-99, StatusHandler::kNoBit}, {-900, StatusHandler::kNoBit},
      {100, StatusHandler::kNoBit}, {222, StatusHandler::kNoBit},
      {INT32_MIN, StatusHandler::kNoBit},
  };
  for (const auto& [code, bit] : cases) EXPECT_EQ(StatusHandler::EsrBitForCode(code), bit) << code;
}

// Among the listed codes only the -2xx ones, -300 and -399 let the rest of the message run. -350
// is again an exception within its block, and codes that are no errors at all, 0 and 100, skip as
// well.
TEST(StatusHandler, SkipsRestOfMessageTable) {
  const std::pair<int32_t, bool> cases[] = {
      {-100, true}, {-199, true}, {-200, false}, {-299, false}, {-300, false},
      {-350, true}, {-399, false}, {-400, true}, {-440, true}, {-500, true},
      {0, true}, {100, true},
  };
  for (const auto& [code, skips] : cases) {
    EXPECT_EQ(StatusHandler::SkipsRestOfMessage(Error(code)), skips) << code;
  }
  // A driver event carries no error code from the table, so it needs its own check.
  EeInfo event;
  event.SetDriverEvent(5);
  EXPECT_TRUE(StatusHandler::SkipsRestOfMessage(event));
}

// Power-on status clear: the standard event and service request enables
// start at 0; OPERation and QUEStionable keep every bit enabled.
TEST(StatusHandler, ConstructionValues) {
  StatusHandler handler;
  EXPECT_EQ(handler.GetEnable(kQues), 0x7fff);
  EXPECT_EQ(handler.GetEnable(kOper), 0x7fff);
  EXPECT_EQ(handler.GetEnable(kEsr), 0);
  EXPECT_EQ(handler.GetEnable(kStb), 0);
  // The loop covers all four registers, the status byte included: the filters start fully open
  // everywhere, while the enables above differ by register.
  for (int reg = 0; reg <= 3; ++reg) {
    EXPECT_EQ(handler.GetPtr(reg), 0x7fff);
    EXPECT_EQ(handler.GetNtr(reg), 0x7fff);
  }
  EXPECT_EQ(handler.ErrorCount(), 0);
  handler.CheckInvariants();
}

// Status byte bits 4, 5 and 6 with the service request enable: condition
// and what the driver is told after each step.
TEST(StatusHandler, StatusByteTable) {
  struct Step {
    int action;  // 0 set bit, 1 clear bit, 2 set SRE
    int reg;
    int value;
    uint16_t stbAfter;
    std::vector<std::pair<int32_t, int32_t>> told;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Each case starts from a new handler, so its steps build on one another but not on other cases.
  // Example for the first: bit 4 gives 0x10, the enable 0x10 matches it, bit 6 adds 0x40, and the
  // driver hears 0x50 once rather than 0x10 and then 0x50. An empty list means the step left both
  // the status byte and its enable as they were.
  const Case cases[] = {
      {"MAV with SRE 0x10 raises MSS",
       {{2, kStb, 0x10, 0x00, {{0x00, 0x10}}},
        {0, kStb, 4, 0x50, {{0x50, 0x10}}},
        {1, kStb, 4, 0x00, {{0x00, 0x10}}}}},
      {"MAV without SRE leaves MSS clear",
       {{2, kStb, 0x00, 0x00, {}},
        {0, kStb, 4, 0x10, {{0x10, 0x00}}}}},
      {"SRE bit 6 alone changes nothing",
       {{2, kStb, 0x00, 0x00, {}},
        {2, kStb, 0x40, 0x00, {}}}},
      {"same bit twice tells once",
       {{2, kStb, 0x01, 0x00, {{0x00, 0x01}}},
        {0, kStb, 0, 0x41, {{0x41, 0x01}}},
        {0, kStb, 0, 0x41, {}}}},
      {"nothing enabled at power-on: no MSS",
       {{0, kStb, 4, 0x10, {{0x10, 0x00}}}}},
      {"ESR summary reaches bit 5",
       {{2, kEsr, 0x10, 0x00, {}},
        {2, kStb, 0x20, 0x00, {{0x00, 0x20}}},
        {0, kEsr, 4, 0x60, {{0x60, 0x20}}}}},
      {"OPERation summary reaches bit 7",
       {{2, kStb, 0x80, 0x00, {{0x00, 0x80}}},
        {0, kOper, 3, 0xc0, {{0xc0, 0x80}}},
        {1, kOper, 3, 0x00, {{0x00, 0x80}}}}},
      {"QUEStionable summary reaches bit 3",
       {{0, kQues, 9, 0x08, {{0x08, 0x00}}}}},
      {"unenabled register bit gives no summary",
       {{2, kOper, 0x0001, 0x00, {}},
        {0, kOper, 3, 0x00, {}}}},
  };
  for (const Case& c : cases) {
    StatusHandler handler;
    RecordingSink sink;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      sink.calls.clear();
      if (s.action == 0) handler.SetConditionBit(s.reg, s.value, sink);
      if (s.action == 1) handler.ClearConditionBit(s.reg, s.value, sink);
      if (s.action == 2) handler.SetEnable(s.reg, static_cast<uint16_t>(s.value), sink);
      // The read comes before the comparison of the calls, so the expected list also proves that
      // reading the status byte tells the driver nothing.
      EXPECT_EQ(handler.ReadCondition(kStb, sink), s.stbAfter) << c.name << " step " << i;
      EXPECT_EQ(sink.calls, s.told) << c.name << " step " << i;
    }
  }
}

TEST(StatusHandler, EsrQueryClearsAndStbQueryDoesNot) {
  StatusHandler handler;
  RecordingSink sink;
  handler.SetEnable(kEsr, 0x7fff, sink);
  handler.SetEnable(kStb, 0x7fff, sink);
  // -222 sets event bit 4 and -113 sets bit 5. With all enables open that raises summary bit 5,
  // the queue adds bit 2, and the master summary bit 6 makes 0x04 + 0x20 + 0x40 = 0x64.
  handler.PushError(Error(-222), sink);
  handler.PushError(Error(-113), sink);
  EXPECT_EQ(handler.ReadCondition(kStb, sink), 0x64);  // bits 2, 5, 6
  EXPECT_EQ(handler.ReadCondition(kStb, sink), 0x64) << "*STB? does not clear";
  sink.calls.clear();
  // For the standard event register even the condition read is destructive, which is why the
  // second read and the event read both give 0.
  EXPECT_EQ(handler.ReadCondition(kEsr, sink), 0x30);  // bits 4 and 5
  EXPECT_EQ(handler.ReadCondition(kEsr, sink), 0x00) << "*ESR? clears";
  EXPECT_EQ(handler.ReadEvent(kEsr, sink), 0x00);
  EXPECT_EQ(handler.ReadCondition(kStb, sink), 0x44) << "bit 5 falls with the register";
  // Three reads of an emptied register cause no further calls; only the first one changed the
  // status byte. The enable is reported as 0x7fbf although 0x7fff was set, since bit 6 is never
  // kept in it.
  EXPECT_EQ(sink.calls, (std::vector<std::pair<int32_t, int32_t>>{{0x44, 0x7fbf}}));
}

TEST(StatusHandler, ErrorsSetEventBitsAndQueue) {
  struct Case {
    int32_t code;
    uint16_t esr;
    int32_t queued;
  };
  // Setting an event bit and queuing are separate decisions. Codes from -500 down to -800 set
  // their bit but stay out of the queue, because the initial enable list covers -499 to -100 only.
  // -350 is the reverse: queued, but without a bit.
  const Case cases[] = {
      {-222, 0x10, 1}, {-113, 0x20, 1}, {-310, 0x08, 1}, {-410, 0x04, 1},
      {-350, 0x00, 1}, {-500, 0x80, 0}, {-600, 0x40, 0}, {-700, 0x02, 0},
      {-800, 0x01, 0}, {100, 0x00, 0}, {0, 0x00, 0}, {-99, 0x00, 0},
  };
  for (const Case& c : cases) {
    StatusHandler handler;
    RecordingSink sink;
    handler.PushError(Error(c.code), sink);
    EXPECT_EQ(handler.ErrorCount(), c.queued) << c.code;
    EXPECT_EQ(handler.ReadEvent(kEsr, sink), c.esr) << c.code;
    // Bit 2 of the status byte mirrors a queue that is not empty. The event read above has emptied
    // the standard event register, which must not disturb this bit.
    EXPECT_EQ((handler.ReadCondition(kStb, sink) & 0x04) != 0, c.queued == 1) << c.code;
    handler.CheckInvariants();
  }
}

TEST(StatusHandler, PopClearsTheQueueBitWhenEmpty) {
  StatusHandler handler;
  RecordingSink sink;
  EeInfo error;
  // The null second argument leaves nothing between the semicolon and the comma of the entry text
  // expected below.
  error.SetError(-222, nullptr, "FREQ 1e99");
  handler.PushError(error, sink);
  handler.PushError(Error(-113), sink);
  EeRecord out;
  handler.PopError(out, sink);
  EXPECT_EQ(out.EntryText(), "Data out of range;,FREQ 1e99");
  // One entry, -113, is still queued, so bit 2 has to stay until the second pop.
  EXPECT_NE(handler.ReadCondition(kStb, sink) & 0x04, 0);
  handler.PopError(out, sink);
  EXPECT_EQ(out.GetCode(), -113);
  EXPECT_EQ(handler.ReadCondition(kStb, sink) & 0x04, 0);
  // Popping an empty queue is allowed and yields code 0 instead of failing.
  handler.PopError(out, sink);
  EXPECT_EQ(out.GetCode(), 0);
}

TEST(StatusHandler, QueueOverflowThroughTheHandler) {
  StatusHandler handler;
  RecordingSink sink;
  // Pushes -200 to -239 into a queue that holds 32 entries. The first 31, down to -230, survive in
  // order, the last place turns into -350, and the remaining errors are lost.
  for (int i = 0; i < 40; ++i) handler.PushError(Error(-200 - i), sink);
  EXPECT_EQ(handler.ErrorCount(), 32);
  EXPECT_EQ(handler.ReadEvent(kEsr, sink), 0x10) << "-350 sets no bit of its own";
  EeRecord out;
  for (int i = 0; i < 31; ++i) {
    handler.PopError(out, sink);
    EXPECT_EQ(out.GetCode(), -200 - i);
  }
  handler.PopError(out, sink);
  EXPECT_EQ(out.GetCode(), -350);
}

TEST(StatusHandler, ErrorEnableListDecidesWhatIsQueued) {
  StatusHandler handler;
  RecordingSink sink;
  // The list replaces the initial one instead of adding to it: -113 drops out, while the positive
  // code 100, not queued by default, now gets in.
  IntSet list(4);
  list.AddRange(-299, -200);
  list.Add(100);
  handler.SetErrorEnableList(list);
  handler.PushError(Error(-113), sink);
  handler.PushError(Error(100), sink);
  handler.PushError(Error(-222), sink);
  EXPECT_EQ(handler.ErrorCount(), 2);
  EXPECT_EQ(handler.ReadEvent(kEsr, sink), 0x30) << "bits are set whether queued or not";
  handler.Preset(sink);
  handler.PushError(Error(100), sink);
  // The count stays at 2 for two reasons: the restored list refuses 100, and the preset itself
  // does not empty the queue.
  EXPECT_EQ(handler.ErrorCount(), 2) << "preset restores -499..-100";
}

// *CLS leaves the output queue alone, and with it message available (bit 4)
// and the master summary it causes.
TEST(StatusHandler, ClearEmptiesQueueAndRegistersButKeepsEnablesAndMessageAvailable) {
  StatusHandler handler;
  RecordingSink sink;
  // Enable 0x11 lets bits 0 and 4 both cause the master summary. By the time of the clear the
  // status byte is 0xdd: bits 0, 2, 3, 4, 6 and 7. Only bit 4 and the summary it causes, 0x50, may
  // remain.
  handler.SetEnable(kStb, 0x11, sink);
  handler.SetEnable(kOper, 0x0008, sink);
  handler.SetConditionBit(kStb, 0, sink);
  handler.SetConditionBit(kStb, 4, sink);
  handler.SetConditionBit(kOper, 3, sink);
  handler.SetConditionBit(kQues, 1, sink);
  handler.PushError(Error(-222), sink);
  sink.calls.clear();
  handler.Clear(sink);
  EXPECT_EQ(handler.ErrorCount(), 0);
  // Several bits fall during the clear, but the driver hears only the end state, in a single call.
  EXPECT_EQ(sink.calls, (std::vector<std::pair<int32_t, int32_t>>{{0x50, 0x11}}));
  EXPECT_EQ(handler.ReadCondition(kStb, sink), 0x50);
  // These indexes leave out the status byte, which has just been read as 0x50 and is the one
  // register that is not emptied.
  for (int reg = 0; reg <= 2; ++reg) {
    EXPECT_EQ(handler.ReadCondition(reg, sink), 0) << reg;
    EXPECT_EQ(handler.ReadEvent(reg, sink), 0) << reg;
  }
  EXPECT_EQ(handler.GetEnable(kStb), 0x11);
  EXPECT_EQ(handler.GetEnable(kOper), 0x0008);
  handler.Clear(sink);
  EXPECT_EQ(sink.calls.size(), 1u) << "nothing changed: the driver is not told again";
  // Once the output queue is read the driver clears message available.
  handler.ClearConditionBit(kStb, 4, sink);
  EXPECT_EQ(handler.ReadCondition(kStb, sink), 0x00);
}

TEST(StatusHandler, PresetLatchesOperationEvents) {
  StatusHandler handler;
  RecordingSink sink;
  handler.SetEnable(kEsr, 0x0011, sink);
  handler.SetEnable(kStb, 0x20, sink);
  handler.Preset(sink);
  EXPECT_EQ(handler.GetEnable(kOper), 0);
  EXPECT_EQ(handler.GetEnable(kQues), 0);
  EXPECT_EQ(handler.GetNtr(kOper), 0);
  EXPECT_EQ(handler.GetPtr(kQues), 0x7fff);
  EXPECT_EQ(handler.GetEnable(kEsr), 0x0011) << "standard event enable untouched";
  EXPECT_EQ(handler.GetEnable(kStb), 0x20) << "service request enable untouched";

  // After the preset the negative filter is 0, so the falling edge leaves the event bit set by the
  // rising edge in place. Once bit 3 is put into the negative filter, the same set and clear end
  // with no event.
  handler.SetConditionBit(kOper, 3, sink);
  handler.ClearConditionBit(kOper, 3, sink);
  EXPECT_EQ(handler.ReadEvent(kOper, sink), 0x0008) << "rising edge latched";
  handler.SetNtr(kOper, 0x0008);
  handler.SetConditionBit(kOper, 3, sink);
  handler.ClearConditionBit(kOper, 3, sink);
  EXPECT_EQ(handler.ReadEvent(kOper, sink), 0) << "the clear takes the event bit away";
}

TEST(StatusHandler, FilterChangesNeitherTouchEventNorNotify) {
  StatusHandler handler;
  RecordingSink sink;
  handler.SetConditionBit(kQues, 2, sink);
  sink.calls.clear();
  // With both filters at 0 no later edge could pass, yet the event 0x4 latched before the change
  // must remain readable.
  handler.SetPtr(kQues, 0);
  handler.SetNtr(kQues, 0);
  EXPECT_TRUE(sink.calls.empty());
  EXPECT_EQ(handler.ReadEvent(kQues, sink), 0x4);
}

// The driver is told under the handler's lock: concurrent callers never
// overlap inside the sink, and the last word it heard is the final state.
TEST(StatusHandler, SerialisesConcurrentCallers) {
  // Detects overlap by counting callers inside the call: fetch_add returns the previous count, so
  // anything but 0 means a second thread is in there. The yield widens the window in which that
  // could happen. lastStb is a plain integer on purpose of the check: it relies on the handler's
  // lock while the threads run and is read only after they are joined.
  struct CheckingSink : vond::StatusByteSink {
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    int32_t lastStb = -1;
    void UpdateStatusByte(int32_t stb, int32_t) override {
      if (inside.fetch_add(1) != 0) overlapped = true;
      lastStb = stb;
      std::this_thread::yield();
      inside.fetch_sub(1);
    }
  };
  StatusHandler handler;
  CheckingSink sink;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&handler, &sink, t] {
      // Threads 0 and 2 work on OPERation, 1 and 3 on QUEStionable, each on the bit of its own
      // number. Two threads therefore share each summary bit, and since every thread ends with a
      // clear, the final status byte must be 0.
      const int reg = t % 2 == 0 ? StatusHandler::kOperation : StatusHandler::kQuestionable;
      for (int i = 0; i < 2000; ++i) {
        handler.SetConditionBit(reg, t, sink);
        handler.ClearConditionBit(reg, t, sink);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(sink.overlapped.load());
  EXPECT_EQ(sink.lastStb, 0);
  handler.CheckInvariants();
}

// The parser I/O driver receives the status byte as a 16-bit pair.
TEST(StatusHandler, TellsTheParserDriver) {
  StatusHandler handler;
  vondtest::ScriptedDevice driver;
  handler.SetEnable(kEsr, 0xff, driver);
  handler.SetEnable(kStb, 0xbf, driver);
  handler.SetConditionBit(kStb, StatusHandler::kMessageAvailableBit, driver);
  EXPECT_EQ(driver.statusByte, 0x50);
  EXPECT_EQ(driver.serviceRequestEnable, 0xbf);
  // The error adds the queue bit 0x04 and, through the open standard event enable, bit 5 to the
  // 0x50 already there: 0x74.
  handler.PushError(Error(-222), driver);
  EXPECT_EQ(driver.statusByte, 0x74);
}

// Marks the limits of valid arguments: registers 0 to 3, bits 0 to 14, values of 15 bits, an info
// that has been given a code or event, and a bounded enable list. Each statement runs in a child
// process, so the handler here stays unchanged from one check to the next.
TEST(StatusHandlerDeathTest, ProgrammingErrors) {
  StatusHandler handler;
  RecordingSink sink;
  EXPECT_EXIT(handler.SetConditionBit(4, 0, sink), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(handler.SetConditionBit(0, 15, sink), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(handler.SetEnable(1, 0x8000, sink), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(handler.PushError(EeInfo(), sink), testing::ExitedWithCode(1), "assert failed");
  IntSet tooLarge(33);
  EXPECT_EXIT(handler.SetErrorEnableList(tooLarge), testing::ExitedWithCode(1), "assert failed");
}

}  // namespace
