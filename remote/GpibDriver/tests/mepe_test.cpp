#include "mepe.h"

#include <gtest/gtest.h>

#include "driver.h"
#include "statushand.h"

namespace {

using namespace gpib::mepe;

// The exchange rules written out as plain code, one branch per line of the
// IEEE 488.2 table, to check the table-driven machine against.
Action Reference(Status& s, int32_t e) {
  if (e < 0 || e > 8) return kNone;
  if (e == kDevClr) {
    s = Status{};
    return kNone;
  }
  if (e == kNewData) s.byteRequestPending = false;
  if (e == kGetchBlocked) s.parserBlocked = true;
  if (e == kRfBlocked) s.formatterBlocked = true;
  if (e == kBrq) s.byteRequestPending = true;
  if (e == kIbOverflow) s.inputOverflow = true;
  auto unterminated = [&] { s.byteRequestPending = false; s.state = kDone; return kUnterminated; };
  auto interrupted = [&] { s.byteRequestPending = false; s.state = kReadNoBrq; return kInterrupted; };
  auto deadlock = [&] { s.state = kDeadlocked; return kDeadlock; };
  switch (s.state) {
    case kIdle:
      if (e == kNewData) s.state = kReadNoBrq;
      break;
    case kReadNoBrq:
      if (e == kValidQuery) s.state = kQuery;
      if (e == kEomParsed && !s.inputPending) s.state = kIdle;
      if (e == kBrq) {
        if (s.parserBlocked) return unterminated();
        s.state = kReadBrq;
      }
      break;
    case kReadBrq:
      if (e == kNewData || e == kGetchBlocked) return unterminated();
      if (e == kValidQuery) s.state = kSend;
      break;
    case kSend:
      if (e == kNewData) return interrupted();
      if (e == kGetchBlocked) return unterminated();
      if (e == kEomParsed) {
        if (s.inputPending) return interrupted();
        s.state = kResponse;
      }
      break;
    case kQuery:
      if (e == kEomParsed) {
        if (s.inputPending) return interrupted();
        s.state = kResponse;
      }
      if (e == kRfBlocked && s.inputOverflow) return deadlock();
      if (e == kBrq) {
        if (s.parserBlocked) return unterminated();
        s.state = kSend;
      }
      if (e == kIbOverflow && s.formatterBlocked) return deadlock();
      break;
    case kResponse:
      if (e == kNewData) return interrupted();
      if (e == kRmtSent) {
        s.state = kDone;
        s.byteRequestPending = false;
      }
      break;
    case kDone:
      if (e == kNewData) s.state = kReadNoBrq;
      break;
    case kDeadlocked:
      if (e == kEomParsed) {
        if (s.inputPending) {
          s.state = kReadNoBrq;
        } else {
          s.state = s.byteRequestPending ? kDone : kIdle;
        }
      }
      break;
  }
  return kNone;
}

Status Make(int32_t state, int flags) {
  Status s;
  s.state = state;
  s.parserBlocked = flags & 1;
  s.byteRequestPending = flags & 2;
  s.inputPending = flags & 4;
  s.formatterBlocked = flags & 8;
  s.inputOverflow = flags & 16;
  return s;
}

TEST(MepeTable, EveryStateEventAndFlagMatchesTheRules) {
  for (int32_t state = 0; state < kStateCount; ++state) {
    for (int32_t event = -1; event <= kEventCount; ++event) {
      for (int flags = 0; flags < 32; ++flags) {
        Status machine = Make(state, flags);
        Status expected = machine;
        const Action got = Apply(machine, event);
        const Action want = Reference(expected, event);
        ASSERT_EQ(got, want) << "state " << state << " event " << event << " flags " << flags;
        ASSERT_EQ(machine, expected) << "state " << state << " event " << event << " flags " << flags;
      }
    }
  }
}

class NoDriver : public vond::Driver {
 public:
  NoDriver() : Driver(0) {}
  void DeviceClearDone() override {}
  void EndProgramMessage() override {}
  int32_t CharAttribute() override { return 1; }
  void PutChar(char) override {}
  void Write(const char*, int) override {}
  void WriteDirect(const char*, int) override {}
  void NotifyQuery(int) override {}
  void WaitControlEvent(vond::DriverMsg&) override {}
  int ReadRaw(uint8_t*, int, const uint8_t*, unsigned, bool, vond::DriverMsg&) override { return 0; }
  void SendMarker(int32_t) override {}
  void NextMessage(vond::DriverMsg&) override {}
  bool PushBack(const vond::DriverMsg&) override { return true; }
  void UpdateStatusByte(int32_t, int32_t) override {}
};

class MepeTest : public ::testing::Test {
 protected:
  NoDriver driver;
  vond::StatusHandler handler;
  gpib::Mepe mepe{&driver, &handler};

  void Walk(std::initializer_list<int32_t> events) {
    for (int32_t e : events) mepe.HandleEvent(e);
  }
};

TEST_F(MepeTest, NewDataInResponseInterrupts) {
  Walk({kNewData, kValidQuery, kEomParsed});
  ASSERT_EQ(mepe.GetStatus().state, kResponse);
  EXPECT_EQ(mepe.HandleEvent(kNewData), kInterrupted);
  EXPECT_EQ(mepe.GetStatus().state, kReadNoBrq);
}

TEST_F(MepeTest, TalkRequestWhileTheParserWaitsIsUnterminated) {
  Walk({kNewData, kGetchBlocked});
  EXPECT_EQ(mepe.HandleEvent(kBrq), kUnterminated);
  EXPECT_EQ(mepe.GetStatus().state, kDone);
  EXPECT_FALSE(mepe.GetStatus().byteRequestPending);
}

TEST_F(MepeTest, ParserNoLongerBlockedLetsTheTalkRequestThrough) {
  Walk({kNewData, kGetchBlocked});
  mepe.ClearGetchBlocked();
  EXPECT_EQ(mepe.HandleEvent(kBrq), kNone);
  EXPECT_EQ(mepe.GetStatus().state, kReadBrq);
}

TEST_F(MepeTest, DeadlockThenIdle) {
  Walk({kNewData, kValidQuery, kRfBlocked});
  EXPECT_EQ(mepe.HandleEvent(kIbOverflow), kDeadlock);
  EXPECT_EQ(mepe.GetStatus().state, kDeadlocked);
  mepe.SetInputPending(false);
  EXPECT_EQ(mepe.HandleEvent(kEomParsed), kNone);
  EXPECT_EQ(mepe.GetStatus().state, kIdle);
}

TEST_F(MepeTest, DeviceClearResetsEveryFlag) {
  Walk({kNewData, kValidQuery, kRfBlocked, kIbOverflow, kGetchBlocked, kBrq});
  mepe.SetInputPending(true);
  ASSERT_EQ(mepe.GetStatus().state, kDeadlocked);
  EXPECT_EQ(mepe.HandleEvent(kDevClr), kNone);
  EXPECT_EQ(mepe.GetStatus(), Status{});
}

TEST_F(MepeTest, EndOfMessageWhenIdleChangesNothing) {
  EXPECT_EQ(mepe.HandleEvent(kEomParsed), kNone);
  EXPECT_EQ(mepe.GetStatus(), Status{});
  EXPECT_EQ(mepe.HandleEvent(42), kNone);
}

}  // namespace
