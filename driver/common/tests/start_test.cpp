#include "driver/start.h"

#include <gtest/gtest.h>

#include "driver/acq_registers.h"
#include "run_session.h"

namespace driver {
namespace {

using namespace acq_reg;
using testing::RunSession;

constexpr uint32_t kSdramControlRegister = 0xFF0000;

TEST(Start, BlockRangeOfTheCurrentBlock) {
  RunSession s;
  s.records.hardware.blockSize = 10;
  s.start->ProgramBlock(false, 3, 1);
  EXPECT_EQ(s.WritesTo(static_cast<uint32_t>(kFirstFrame)), (std::vector<uint16_t>{30}));
  EXPECT_EQ(s.WritesTo(static_cast<uint32_t>(kLastFrame)), (std::vector<uint16_t>{39}));
}

TEST(Start, PreTriggerFramesFromTheTriggerPosition) {
  struct Case {
    uint8_t mode;
    double position;
    uint16_t frames;
  };
  for (const Case& c : {Case{1, 50, 4}, Case{1, 100, 0}, Case{1, 0, 9}, Case{0, 50, 0}, Case{2, 0, 0}}) {
    RunSession s;
    s.records.hardware.blockSize = 10;
    s.records.hardware.triggerMode = c.mode;
    s.records.hardware.triggerPosition = c.position;
    s.start->ProgramBlock(false, 0, 1);
    EXPECT_EQ(s.WritesTo(static_cast<uint32_t>(kTriggerFrame)).back(), c.frames) << int(c.mode) << " " << c.position;
    EXPECT_EQ(s.start->State().triggerMode, c.mode);
  }
}

TEST(Start, ControlWordFromModeSourceAndSlope) {
  struct Case {
    uint8_t mode, source, slope;
    int32_t phase;
    uint16_t bits;  // of 0x2000, 8, 4, 2
  };
  for (const Case& c : {Case{0, 2, 0, 1, 0x2008}, Case{1, 1, 0, 1, 0x2004}, Case{2, 2, 1, 1, 0x0002},
                        Case{1, 2, 2, 1, 0x2000}, Case{1, 2, 2, 2, 0x0000}, Case{1, 2, 3, 1, 0x0000},
                        Case{1, 2, 3, 2, 0x2000}, Case{1, 0, 1, 1, 0x2000}}) {
    RunSession s;
    s.records.hardware.blockSize = 10;
    s.records.hardware.triggerMode = c.mode;
    s.records.hardware.triggerSource = c.source;
    s.records.hardware.triggerSlope = c.slope;
    s.start->ProgramBlock(false, 0, c.phase);
    const std::vector<uint16_t> writes = s.WritesTo(static_cast<uint32_t>(kAcqControl));
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0] & 0x200F, c.bits) << int(c.mode) << int(c.source) << int(c.slope) << c.phase;
    EXPECT_EQ(writes[1], writes[0] | 1) << "strobed";
  }
}

TEST(Start, FrameUpdateModeInEverySdramControlWrite) {
  for (const uint8_t update : {0, 1}) {
    RunSession s;
    s.records.hardware.blockSize = 10;
    s.records.hardware.frameUpdate = update;
    s.start->ProgramBlock(true, 0, 1);
    const std::vector<uint16_t> writes = s.WritesTo(kSdramControlRegister);
    ASSERT_EQ(writes.size(), 4u) << "mode, flush, mode, start";
    for (uint16_t w : writes) EXPECT_EQ(w & 0xE000, update == 0 ? 0x4000 : 0) << std::hex << w;
    EXPECT_EQ(writes[1] & 64, 64);
    EXPECT_EQ(writes[3] & 256, 256);
    EXPECT_EQ(s.access->FinishPendingTransfer(), 6) << "the start leaves a transfer pending";
  }
}

TEST(Start, WithoutHardwareOnlyTheTriggerModeIsKept) {
  RunSession s;
  s.access->CloseWindow();
  s.records.hardware.triggerMode = 2;
  s.start->ProgramBlock(true, 1, 1);
  EXPECT_EQ(s.start->State().triggerMode, 2);
  EXPECT_TRUE(s.card->SlaveWrites().empty());
  EXPECT_FALSE(s.start->ArmAcquisition(10));
  EXPECT_EQ(s.start->State().triggerMode, 0);
}

TEST(Start, WaitSettleEndsAfterTheSettleTime) {
  RunSession s;
  s.records.hardware.blockSize = 10;
  s.start->ProgramBlock(false, 0, 1);
  const uint32_t mark = s.start->State().startMark;
  s.card->ClearRecords();
  s.start->WaitSettle();
  EXPECT_GT(s.clock.Peek() - mark, TStart::kSettleMs);
  EXPECT_LT(s.clock.Peek() - mark, TStart::kSettleMs + 20);
  EXPECT_EQ(s.WritesTo(kSdramControlRegister).size(), 1u);
}

TEST(Start, ArmAcquisitionUsesTheCalibrationSlotsAndRestoresTheControlWord) {
  RunSession s;
  const uint16_t before = s.access->SlaveRead16(kAcqControl);
  EXPECT_FALSE(s.start->ArmAcquisition(10));
  EXPECT_EQ(s.WritesTo(static_cast<uint32_t>(kFirstFrame)), (std::vector<uint16_t>{64000}));
  EXPECT_EQ(s.WritesTo(static_cast<uint32_t>(kLastFrame)), (std::vector<uint16_t>{64009}));
  const std::vector<uint16_t> control = s.WritesTo(static_cast<uint32_t>(kAcqControl));
  ASSERT_EQ(control.size(), 3u);
  EXPECT_EQ(control[0], 0x202C);
  EXPECT_EQ(control[1], 0x202D);
  EXPECT_EQ(control[2], before);
  EXPECT_EQ(s.start->State().triggerMode, 0);
}

TEST(Start, ArmAcquisitionThatNeverEndsGivesUpAfterTheGrace) {
  RunSession s;
  s.card->SetSlaveRegister(static_cast<uint32_t>(kAcqControl),
                           {[](uint16_t stored) { return static_cast<uint16_t>(stored | 0x5000); }, nullptr});
  const uint32_t begin = s.clock.Peek();
  EXPECT_TRUE(s.start->ArmAcquisition(2));
  const uint32_t spent = s.clock.Peek() - begin;
  EXPECT_GT(spent, 3000u);
  EXPECT_LT(spent, 3000u + TStart::kSettleMs + TStart::kEndGraceMs + 500) << "bounded";
}

}  // namespace
}  // namespace driver
