/*
 * Drives TStart against a simulated card and a fake clock, and reads back what it left in the
 * mailbox words, the command list, the control word and the log. ProgramBlock computes the words
 * of a block and starts it, WaitSettle ends it after a settle time, and ArmAcquisition runs a
 * short block and waits for the slave to go idle. TStart works on the fixture's hardware record
 * and control word by pointer, so a test changes these and calls again without building a new
 * object.
 */
#include "familyb/start.h"

#include <gtest/gtest.h>

#include <memory>

#include "card_test_host.h"
#include "object_prefix.h"
#include "pci/card_layout.h"

namespace driver::familyb {
namespace {

// Slots up to 1000 are the normal memory; ArmAcquisition works directly behind them, from 1001 on.
constexpr int32_t kSlots = 1000;

class FamilyBStartTest : public ::testing::Test, protected driver::testing::CardTestHost {
 protected:
  // access has to exist before start, which takes its raw pointer. The values give round results:
  // 40e-6 / 1e-6 is 40 unit periods per frame, and a FramePeriod of 0.002 s makes each pretrigger
  // frame count 2 ms.
  FamilyBStartTest() {
    testing::UseOwnObjectPrefix("start");
    WithOptionCal();
    access = std::make_unique<TAccess>(Host({"prog"}));
    hardware.FrameBlockSize = 100;
    hardware.UnitPeriod = 1e-6;
    hardware.FrameLength = 40e-6;
    hardware.FramePeriod = 0.002;
    start = std::make_unique<TStart>(StartHost{access.get(), &clock, &hardware, &control, kSlots, &log});
  }

  uint16_t Word(uint32_t i) { return card->Read16(pci::mailbox::Param(i)); }
  // Counts over all commands the card has recorded so far, so the number grows across several
  // calls within a test.
  int Count(uint16_t code) const {
    int n = 0;
    for (const pci::SlaveCommand& c : card->Commands()) n += c.code == code;
    return n;
  }
  void SetStatus(uint16_t status) { card->SetSlaveStatus(status); }

  // Members are destroyed in reverse order: start goes first, while the access, record and control
  // word it points to still exist.
  std::unique_ptr<TAccess> access;
  TSetupRecord hardware{};
  uint16_t control = 0xFF00;
  std::unique_ptr<TStart> start;
};

// A slot takes 106 entries, the 100 of FrameBlockSize plus 6, and entries count from 1. Slot 2
// therefore runs from 213 to 318, and slot 0 begins at 1. Word 7 carries the flush count only when
// the first argument is true.
TEST_F(FamilyBStartTest, BlockRegionAndFlushWordsFollowTheSlot) {
  hardware.Trigger = 0;  // Auto
  start->ProgramBlock(true, 2, 1);
  EXPECT_EQ(Word(0), 2 * 106 + 1);
  EXPECT_EQ(Word(1), 2 * 106 + 106);
  EXPECT_EQ(Word(7), 40);  // frame length in unit periods
  EXPECT_EQ(Word(2), 0xFFFF);
  EXPECT_EQ(Word(3), 0);
  EXPECT_EQ(Word(4), 100);
  EXPECT_EQ(Word(6), 0);
  EXPECT_EQ(Count(TStart::kStartBlock), 1);
  EXPECT_EQ(access->SlaveStatus(), pci::mailbox::kSlaveTriggered);
  start->ProgramBlock(false, 0, 2);
  EXPECT_EQ(Word(0), 1);
  EXPECT_EQ(Word(7), 0);
}

// A unit period that rounds to 0 ns, or a count past the word, still starts
// the block with a bounded flush word.
TEST_F(FamilyBStartTest, FlushWordStaysWithinItsWordAndNeverStopsTheStart) {
  // Periods of 0 and 0.4 ns both round to 0 ns, which must give 0 instead of a division by zero.
  // At 1 ns, a 1 s frame would need 1e9 counts and is held at 0xFFFF; 1000 ns / 25 ns gives the
  // plain 40.
  const struct {
    double unitPeriod, frameLength;
    uint16_t word;
  } cases[] = {{0.0, 40e-6, 0}, {0.4e-9, 40e-6, 0}, {1e-9, 1.0, 0xFFFF}, {25e-9, 1e-6, 40}};
  int starts = 0;
  for (const auto& c : cases) {
    hardware.UnitPeriod = c.unitPeriod;
    hardware.FrameLength = c.frameLength;
    start->ProgramBlock(true, 0, 1);
    EXPECT_EQ(Word(7), c.word) << c.unitPeriod;
    EXPECT_EQ(Count(TStart::kStartBlock), ++starts);
  }
}

// (trigger, source, slope, slope parity, position, domain, span) -> words 2,
// 3/4 (post), 6 (pre), control word and pretrigger milliseconds.
struct TriggerCase {
  uint8_t trigger, source, slope;
  // Passed as the third argument of ProgramBlock; it decides the edge for the alternating slopes 2
  // and 3.
  int32_t parity;
  double position;
  uint8_t domain;
  double span;
  uint16_t word2;
  uint32_t post;
  uint16_t pre;
  uint16_t control;
  uint32_t pretriggerMs;
};

TEST_F(FamilyBStartTest, TriggerWordsAndControlBitsByMode) {
  // Position 25 of 100 frames gives 25 before and 75 after the trigger. The IQ source adds frames
  // to the first number only: 25 + 5 = 30, at 2 ms each 60 ms. In the control word 0x02 marks a
  // falling edge, and in Normal mode 0x08 stands for Ext and 0x10 for IQ.
  const TriggerCase cases[] = {
      {8, 0, 1, 1, 0, 0, 0, 1, 100, 0, 0xFF00, 0},                   // Never; IF ignores the slope
      {0, 1, 1, 1, 0, 0, 0, 0xFFFF, 100, 0, 0xFF02, 0},              // Auto, Ext falling
      {1, 1, 0, 1, 25, 0, 0, 0, 75, 25, 0xFF08, 50},                 // Normal, Ext rising
      {1, 2, 2, 2, 25, 1, 20e6, 0, 75, 30, 0xFF12, 60},              // IQ time 20 MHz: +5, Rise/Fall falls on 2
      {1, 2, 3, 2, 25, 0, 10e6, 0, 75, 29, 0xFF10, 58},              // IQ freq 10 MHz: +4, Fall/Rise rises on 2
      {1, 2, 0, 1, 25, 0, 1e6, 0, 75, 27, 0xFF10, 54},               // IQ freq other span: +2
      {1, 0, 0, 1, 150, 0, 0, 0, 0, 150, 0xFF00, 300},               // position beyond 100: no post frames
      {2, 1, 1, 1, 25, 0, 0, 0x1234, 0x56789A, 0x4321, 0xFF1A, 0},   // Quick: words kept, only the slope bit
  };
  for (const TriggerCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "trigger " << int(c.trigger) << " source " << int(c.source));
    hardware.Trigger = c.trigger;
    hardware.TriggerSource = c.source;
    hardware.TriggerSlope = c.slope;
    hardware.TriggerPosition = c.position;
    hardware.TriggerDomain = c.domain;
    hardware.BBSpan = c.span;
    // Quick starts from 0xFF18, so the expected 0xFF1A shows the slope bit being set while 0x18
    // survives. The other modes start from 0xFF00.
    control = 0xFF1A & (c.trigger == 2 ? 0xFF18 : 0xFF00);
    // Known values in words 2, 3, 4 and 6 tell the modes apart: Quick must leave them standing,
    // the others must overwrite them.
    access->SetMailboxWord(2, 0x1234);
    access->SetMailboxWord(3, 0x56);
    access->SetMailboxWord(4, 0x789A);
    access->SetMailboxWord(6, 0x4321);
    start->ProgramBlock(false, 0, c.parity);
    EXPECT_EQ(Word(2), c.word2);
    EXPECT_EQ((uint32_t{Word(3)} << 16) | Word(4), c.post);
    EXPECT_EQ(Word(6), c.pre);
    EXPECT_EQ(control, c.control);
    EXPECT_EQ(Word(5), c.control);
    // Compared as a difference, since the clock runs on from case to case.
    EXPECT_EQ(start->Record().PretriggerEnd - start->Record().StartTime, c.pretriggerMs);
  }
}

TEST_F(FamilyBStartTest, WaitSettleEndsTheBlockAfterTheSettleTime) {
  hardware.Trigger = 0;
  start->ProgramBlock(false, 0, 1);
  const uint32_t started = start->Record().StartTime;
  start->WaitSettle();
  EXPECT_GT(clock.Peek() - started, TStart::kSettleMs);
  EXPECT_EQ(Count(TStart::kEndBlock), 1);
  EXPECT_EQ(access->SlaveStatus(), pci::mailbox::kSlaveIdle);
}

TEST_F(FamilyBStartTest, ArmAcquisitionUsesTheTenSlotsBehindTheMemory) {
  control = 0xFF1A;
  int sleeps = 0;
  // The wait loop sleeps through the fake clock, so this hook lets the slave finish by itself at
  // the third sleep. Hence the result false and no end command.
  clock.onSleep = [&] {
    if (++sleeps == 3) SetStatus(pci::mailbox::kSlaveIdle);
  };
  EXPECT_FALSE(start->ArmAcquisition(2));
  EXPECT_EQ(Word(0), kSlots + 1);
  EXPECT_EQ(Word(1), kSlots + 10);
  EXPECT_EQ(Word(2), 0xFFFF);
  EXPECT_EQ(Word(4), 10);
  EXPECT_EQ(Word(5), 0xFF00);
  EXPECT_EQ(control, 0xFF00);
  EXPECT_EQ(Count(TStart::kEndBlock), 0);
}

// Nothing sets the slave idle here, so the wait runs out, at least 3000 ms for the argument 2. The
// end command then takes effect, which is why kEndTimeout stays out of the log although the result
// is true.
TEST_F(FamilyBStartTest, ArmAcquisitionEndsABlockThatRunsOverItsTimeout) {
  const uint32_t before = clock.Peek();
  EXPECT_TRUE(start->ArmAcquisition(2));
  EXPECT_GE(clock.Peek() - before, 3000u);
  EXPECT_EQ(Count(TStart::kEndBlock), 1);
  EXPECT_EQ(LogText().find(TStart::kEndTimeout), std::string::npos);
}

TEST_F(FamilyBStartTest, ArmAcquisitionGivesUpOnASlaveThatNeverEnds) {
  // Each status read answers "triggered", even after an end command. The second wait must
  // therefore be bounded too, and its expiry is what gets logged.
  card->SetRegister(pci::mailbox::kStatus, {[](uint32_t) { return uint32_t{pci::mailbox::kSlaveTriggered}; }, {}});
  const uint32_t before = clock.Peek();
  EXPECT_TRUE(start->ArmAcquisition(1));
  EXPECT_LT(clock.Peek() - before, 14000u);
  EXPECT_NE(LogText().find(TStart::kEndTimeout), std::string::npos);
}

// With "/I" the access has no window to the card. The calls must still return, and ArmAcquisition
// reports false, as no block ran over its time.
TEST_F(FamilyBStartTest, NothingReachesTheCardWithoutAWindow) {
  auto noCard = std::make_unique<TAccess>(Host({"prog", "/I"}));
  TStart quiet(StartHost{noCard.get(), &clock, &hardware, &control, kSlots, &log});
  quiet.ProgramBlock(true, 1, 1);
  quiet.WaitSettle();
  EXPECT_FALSE(quiet.ArmAcquisition(0));
  EXPECT_TRUE(card->Commands().empty());
  EXPECT_EQ(control, 0xFF00);
}

}  // namespace
}  // namespace driver::familyb
