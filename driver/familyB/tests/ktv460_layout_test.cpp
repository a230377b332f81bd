// The acquisition memory of the KTV410/KTV460 card: blocks of exactly their
// frames counted from slot 0, the newest frame as the slave reads it, the
// variant's trigger latency and control bits, and every frame read straight
// from the card window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "card_units.h"
#include "familyb/block_geometry.h"
#include "familyb/frame_data.h"
#include "familyb/mem_control.h"
#include "familyb/start.h"
#include "object_prefix.h"
#include "pci/card_layout.h"
#include "pci/simulated_card.h"

namespace driver::familyb {
namespace {

constexpr int32_t kSlots = 500;
constexpr uint32_t kBlockStatus = 0xC00E00;

// (layout, memory slots, block size) -> blocks and the slots of block 1.
TEST(Ktv460Layout, BlocksHoldExactlyTheirFrames) {
  const struct {
    const AcquisitionLayout* layout;
    int32_t slots, blockSize, blockNum;
  } cases[] = {
      {&kKtv460Layout, 500, 100, 5},    {&kMzr460Layout, 64006, 100, 603}, {&kKtv460Layout, 500, 500, 1},
      {&kKtv460Layout, 500, 50, 10},    {&kKtv460Layout, 500, 0, 0},       {&kMzr460Layout, 500, 100, 4},
  };
  for (const auto& c : cases) {
    TSetupRecord r{};
    r.BlockSize = c.blockSize;
    DeriveBlockGeometry(r, c.slots, *c.layout);
    EXPECT_EQ(r.BlockNum, c.blockNum) << c.slots << " " << c.blockSize;
  }
}

TEST(Ktv460Layout, TriggerLatencyBySpan) {
  const struct {
    double span;
    int32_t ktv, mzr;
  } cases[] = {{20e6, 31, 37}, {15e6, 31, 37}, {10e6, 24, 45}, {5e6, 17, 47}, {2e6, 14, 48}, {1e6, 12, 49},
               {500e3, 22, 42}, {200e3, 17, 26}, {100e3, 14, 20}, {50e3, 13, 17}, {20e3, 12, 15}, {10e3, 12, 15},
               {10e6 + 0.02, 12, 15}};
  for (const auto& c : cases) {
    EXPECT_EQ(TriggerLatencySamples(c.span, kKtv460Layout), c.ktv) << c.span;
    EXPECT_EQ(TriggerLatencySamples(c.span, kMzr460Layout), c.mzr) << c.span;
  }
}

// The units of the card over local tables and the simulated card.
class Ktv460LayoutTest : public ::testing::Test, protected CardUnits {
 protected:
  Ktv460LayoutTest() : CardUnits("ktvlayout", kKtv460Layout, kSlots) {
    setup.BlockSize = 100;
    setup.FFTPoints = 1024;
    setup.Bins = 801;
    setup.Nth = 1;
    setup.UnitPeriod = 1e-6;
    setup.FrameLength = 40e-6;
    setup.FramePeriod = 0.002;
    DeriveBlockGeometry(setup, kSlots, kKtv460Layout);
    setup.Bins = 801;
    control = 0xFC60;
    Bind();
  }

  void Status(uint16_t newest, uint16_t post, uint16_t triggerFrame, uint16_t trigSample) {
    const uint16_t words[] = {0x5A5A, 0, 0, newest, post, 0, 0, 100, triggerFrame, trigSample};
    for (uint32_t i = 0; i < 10; ++i) card->Write32(kBlockStatus + 4 * i, words[i]);
  }
  uint16_t Word(uint32_t i) { return card->Read16(pci::mailbox::Param(i)); }
  int Commands(uint16_t code) const {
    int n = 0;
    for (const pci::SlaveCommand& c : card->Commands()) n += c.code == code;
    return n;
  }
};

TEST_F(Ktv460LayoutTest, FiveRegionsOfOneHundredSlots) {
  ASSERT_EQ(setup.BlockNum, 5);
  memory.ResetBlocks();
  for (int32_t k = 0; k < 6; ++k) {
    memory.NextBlock();
    const int32_t region = k % 5;
    ASSERT_EQ(run.CurrentBlock, region);
    EXPECT_EQ(blocks[size_t(region)].FirstSlot, region * 100);
    EXPECT_EQ(blocks[size_t(region)].LastSlot, region * 100 + 99);
  }
}

// The newest-frame word is the slot itself; the variant's latency is taken
// off and no IQ delay.
TEST_F(Ktv460LayoutTest, BlockStatusIsTakenAsRead) {
  setup.Trigger = kTriggerNormal;
  setup.TriggerSource = kSourceIq;
  setup.BBSpan = 10e6;
  memory.ResetBlocks();
  memory.NextBlock();
  memory.NextBlock();
  Status(150, 40, 3, 30);
  memory.ReadBlockStatus();
  const BlockEntry& b = blocks[1];
  EXPECT_EQ(b.LastFrame, 150);
  EXPECT_EQ(b.TriggerFrame, 3);
  EXPECT_EQ(b.TrigSample, 30 - 24);
  EXPECT_EQ(b.Ticks, 100u);
  Status(10, 40, 3, 30);  // outside the region: kept inside it
  memory.ReadBlockStatus();
  EXPECT_EQ(blocks[1].LastFrame, 100);
}

// Every frame of a block is scanned from its slot in the window, without a
// copy command.
TEST_F(Ktv460LayoutTest, FramesAreScannedInTheWindow) {
  card->SetBlockPolicy({pci::BlockPolicy::End::AtOnce});
  memory.ResetBlocks();
  memory.NextBlock();
  memory.NextBlock();
  start->ProgramBlock(false, 1, 1);
  memory.FinishBlock();
  ASSERT_EQ(blocks[1].LastFrame, 199);
  card->ClearRecords();
  EXPECT_EQ(memory.TransferFrames(), 100);
  EXPECT_TRUE(card->Commands().empty());
  // The extremes of slot 150 are those of the window's frame 150.
  std::vector<uint32_t> frame(1024);
  access->ReadWindowWords(150 * 4096, frame, false);
  int64_t best = -1;
  int32_t at = -1;
  for (int32_t k = 0; k < 1024; ++k) {
    const int64_t i = int16_t(frame[size_t(k)] >> 16), q = int16_t(frame[size_t(k)] & 0xFFFF);
    if (i * i + q * q > best) best = i * i + q * q, at = k;
  }
  EXPECT_EQ(minMax[150].MaxIndex, at);
}

// (trigger, source, slope, parity, position) -> words 0, 1, 6 and A41Misc.
TEST_F(Ktv460LayoutTest, BlockStartCountsSlotsFromZeroAndSetsTheA41TriggerBits) {
  const struct {
    uint8_t trigger, source, slope;
    int32_t parity;
    double position;
    uint16_t pre, misc;
  } cases[] = {
      {kTriggerAuto, kSourceExt, kSlopeFall, 1, 0, 0, 0xFC64},    // Auto: the slope only
      {kTriggerNormal, kSourceExt, kSlopeRise, 1, 25, 25, 0xFC62},  // Ext rising
      {kTriggerNormal, kSourceExt, kSlopeFall, 1, 25, 25, 0xFC66},  // Ext falling
      {kTriggerNormal, kSourceIf, kSlopeFall, 1, 40, 40, 0xFC60},   // IF: no slope
      {kTriggerNever, kSourceExt, kSlopeRise, 1, 0, 0, 0xFC60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.trigger) << " " << int(c.source) << " " << int(c.slope));
    setup.Trigger = c.trigger;
    setup.TriggerSource = c.source;
    setup.TriggerSlope = c.slope;
    setup.TriggerPosition = c.position;
    control = 0xFC66;
    start->ProgramBlock(false, 2, c.parity);
    EXPECT_EQ(Word(0), 200);
    EXPECT_EQ(Word(1), 299);
    if (c.trigger == kTriggerNormal) {
      EXPECT_EQ(Word(6), c.pre);
    }
    EXPECT_EQ(control, c.misc);
    EXPECT_EQ(Word(5), c.misc);
  }
  // Outside Never, Auto and Normal only the slope bit follows.
  setup.Trigger = kTriggerQuick;
  setup.TriggerSlope = kSlopeRise;
  control = 0xFC66;
  start->ProgramBlock(false, 0, 1);
  EXPECT_EQ(control, 0xFC62);
}

TEST_F(Ktv460LayoutTest, CalibrationBlockUsesTheTenSlotsBehindTheMemory) {
  card->SetBlockPolicy({pci::BlockPolicy::End::AtOnce});
  control = 0xFC66;
  EXPECT_FALSE(start->ArmAcquisition(1));
  EXPECT_EQ(Word(0), 500);
  EXPECT_EQ(Word(1), 509);
  EXPECT_EQ(control, 0xFC60);
}

// No SDRAM copy reaches the card; the slave program is "KTVLOAD.OUT".
TEST_F(Ktv460LayoutTest, NoSdramCopies) {
  card->ClearRecords();
  access->SlaveCopyFromSdram(12, 0);
  access->SlaveCopyToSdram(1, 2, 3);
  access->SlaveRtToSdram(4, 5);
  EXPECT_TRUE(card->Commands().empty());
  EXPECT_STREQ(kKtv460Layout.programFile, "SYS/KTVLOAD.OUT");
}

TEST_F(Ktv460LayoutTest, FramesAreReadStraightFromTheWindow) {
  // Block 0 with first frame word 0 and last frame word 4.
  BlockEntry& b = blocks[0];
  b.FirstSlot = 0;
  b.LastSlot = 99;
  b.LastFrame = 4;
  for (size_t s = 0; s < 5; ++s) frames[s].Scan[2] = frames[s].Scan[3] = 0xFFFF;
  run.BlockCount = 0;
  run.CurrentBlock = 0;
  run.ValidFrames = 5;
  for (uint32_t k = 0; k < 1024; ++k) {
    card->Write32(16384 + 4 * k, (k + 1) << 16);            // slot 4: I = k + 1
    card->Write32(2084864 + 4 * k, (2 * k + 3) << 16);      // slot 509: I = 2k + 3
  }
  EXPECT_EQ(data->FrameToSlot(0), 4);
  std::vector<double> values(1024);
  double stamp = 0;
  card->ClearRecords();
  ASSERT_EQ(data->GetData("Active", "TimeN", 0, values.data(), stamp), 0u);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1023], 1024);
  ASSERT_EQ(data->GetData("Cal", "TimeN", 0, values.data(), stamp), 0u);
  EXPECT_EQ(values[0], 3);
  EXPECT_EQ(values[1023], 2049);
  EXPECT_TRUE(card->Commands().empty());
}

}  // namespace
}  // namespace driver::familyb
