#include "familyb/mem_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "card_test_host.h"
#include "familyb/block_geometry.h"
#include "object_prefix.h"
#include "pci/card_layout.h"
#include "pci/simulated_card.h"

namespace driver::familyb {
namespace {

constexpr uint32_t kBlockStatus = 0xC00E00;

// The memory control over local tables, with or without the simulated card.
class FamilyBMemControlTest : public ::testing::Test, protected driver::testing::CardTestHost {
 protected:
  FamilyBMemControlTest() {
    testing::UseOwnObjectPrefix("mem");
    WithOptionCal();
    access = std::make_unique<TAccess>(Host({"prog"}));
  }

  void Geometry(int32_t blockSize, int32_t slots) {
    setup.BlockSize = blockSize;
    setup.FFTPoints = 4;
    setup.Bins = 3;
    setup.Nth = 2;
    DeriveBlockGeometry(setup, slots);
    setup.Bins = 3;
    blocks.assign(static_cast<size_t>(slots), {});
    frames.assign(static_cast<size_t>(slots), {});
    minMax.assign(static_cast<size_t>(slots), {});
  }
  void Bind(bool withCard) {
    memory.Bind(MemHost{withCard ? access.get() : nullptr, &run, &setup, blocks, frames, minMax, scratch,
                        [this] { ++dropped; }});
  }
  // The slave's block status words for the block that ends.
  void Status(uint16_t lastFrameNext, uint16_t wrapped, uint16_t postFrames, uint32_t ticks, uint16_t triggerFrame = 0,
              uint16_t trigSample = 0, uint16_t flags = 0) {
    const uint16_t words[] = {0x5A5A, flags, wrapped, lastFrameNext, postFrames, 0,
                              static_cast<uint16_t>(ticks >> 16), static_cast<uint16_t>(ticks), triggerFrame, trigSample};
    for (uint32_t i = 0; i < 10; ++i) card->Write32(kBlockStatus + 4 * i, words[i]);
  }

  std::unique_ptr<TAccess> access;
  TSetupRecord setup{};
  RunRecord run{};
  std::vector<BlockEntry> blocks;
  std::vector<FrameAttr> frames;
  std::vector<FrameMinMax> minMax;
  std::vector<uint32_t> scratch = std::vector<uint32_t>(1024);
  TMemControl memory;
  int dropped = 0;
};

TEST_F(FamilyBMemControlTest, FourBlocksGoRoundTheRingAndValidFramesStopGrowing) {
  Geometry(10, 4 * 16 + 5);
  ASSERT_EQ(setup.BlockNum, 4);
  Bind(false);
  run.BlockCount = 7;
  memory.ResetBlocks();
  EXPECT_EQ(run.SavedBlockCount, 7);
  const int32_t regions[] = {0, 1, 2, 3, 0, 1};
  const int32_t valid[] = {10, 20, 30, 40, 40, 40};
  for (int k = 0; k < 6; ++k) {
    memory.NextBlock();
    EXPECT_EQ(run.CurrentBlock, regions[k]);
    const BlockEntry& b = blocks[static_cast<size_t>(regions[k])];
    EXPECT_EQ(b.FirstSlot, regions[k] * 16);
    EXPECT_EQ(b.LastSlot, regions[k] * 16 + 15);
    EXPECT_EQ(b.LastFrame, b.FirstSlot);
    EXPECT_EQ(frames[b.FirstSlot + 3u].Bins, 3);
    memory.FinishBlock();
    EXPECT_EQ(run.ValidFrames, valid[k]);
    EXPECT_EQ(memory.TransferFrames(), 100);  // nothing to scan without the card
  }
  EXPECT_EQ(run.BlockCount, 5);
  EXPECT_EQ(dropped, 1 + 6);
  memory.RestoreBlockState();
  EXPECT_EQ(run.BlockCount, 7);
}

TEST_F(FamilyBMemControlTest, WrappedBlockIsFilledAndScannedOldestFirst) {
  Geometry(10, 40);
  Bind(true);
  memory.ResetBlocks();
  memory.NextBlock();
  Status(6, 0xFFFF, 3, 1000, 0, 0, 0xFFFF);  // newest frame in slot 5
  memory.FinishBlock();
  const BlockEntry& b = blocks[0];
  EXPECT_EQ(b.LastFrame, 5);
  EXPECT_EQ(b.SlaveWord, 0x5A5A);
  ASSERT_EQ(TMemControl::RingFrameCount(b), 16);
  std::vector<int32_t> order;
  for (int32_t i = 0; i < 16; ++i) order.push_back(TMemControl::RingFrameIndex(b, i));
  EXPECT_EQ(order, (std::vector<int32_t>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5}));
  for (int32_t i = 0; i < 16; ++i) {
    const FrameAttr& f = frames[static_cast<size_t>(order[static_cast<size_t>(i)])];
    EXPECT_EQ(f.Ticks, 1000u - 2u * static_cast<uint32_t>(15 - i));
    EXPECT_EQ(f.PostMark, i >= 13 ? 0xFFFF : 0);
    EXPECT_EQ(f.EndMark, i == 15 ? 0xFFFF : 0);
    EXPECT_EQ(f.BlockFlags, 0xFFFF);
    EXPECT_EQ(f.TriggerFrame, kNoTrigger);  // Auto
  }
  EXPECT_EQ(run.BlockTicks, 1000);
  EXPECT_EQ(run.BlockFrames, 10);
  EXPECT_EQ(run.ValidFrames, 10);
  EXPECT_EQ(b.TriggerPos, 40);

  card->ClearRecords();
  EXPECT_EQ(memory.TransferFrames(), 100);
  std::vector<uint16_t> fetched;
  for (const pci::SlaveCommand& c : card->Commands())
    if (c.code == 46) fetched.push_back(c.p1);
  EXPECT_EQ(fetched, (std::vector<uint16_t>{6, 0}));  // 6..15 from one copy, then the region start
}

TEST_F(FamilyBMemControlTest, LastFrameOutsideTheRegionIsKeptInside) {
  Geometry(10, 40);
  Bind(true);
  memory.ResetBlocks();
  memory.NextBlock();
  memory.NextBlock();
  Status(0, 0, 1, 5);  // word 0: 0xFFFF
  memory.FinishBlock();
  EXPECT_EQ(blocks[1].LastFrame, 31);
  EXPECT_EQ(frames[31].EndMark, 0xFFFF);
}

// (trigger, source, domain, span, written last frame + 1, trigger frame,
// sample) -> trigger frame, sample, last frame, ticks, position.
struct TriggerCase {
  uint8_t trigger, source, domain;
  double span;
  uint16_t lastNext, frame, sample;
  uint16_t wantFrame, wantSample, wantLast;
  uint32_t wantTicks;
  int32_t wantPos;
};

TEST_F(FamilyBMemControlTest, TriggerLatencyAndIqDelayAreTakenOff) {
  const TriggerCase cases[] = {
      {1, 0, 0, 20e6, 11, 3, 40, 3, 3, 10, 500, 40 - 1 - (4 * 3 + 3)},   // 40 - 37
      {1, 0, 0, 20e6, 11, 3, 10, 2, 997, 10, 500, 40 - 1 - (4 * 2 + 997)},  // borrows a frame
      {1, 0, 0, 20e6, 11, 0, 10, kNoTrigger, 0, 10, 500, 40},            // first frame: no trigger
      {0, 0, 0, 20e6, 11, 3, 40, kNoTrigger, 0, 10, 500, 40},            // Auto: no trigger
      {1, 2, 1, 10e6, 11, 5, 50, 2, 5, 7, 497, 40 - 1 - (4 * 2 + 5)},    // IQ time 10 MHz: 3 frames
      {1, 2, 1, 10e6, 11, 2, 50, kNoTrigger, 0, 7, 497, 40},             // IQ delay beyond the trigger frame
      {1, 2, 0, 20e6, 4, 9, 50, 9, 13, 3, 500, 40 - 1 - (4 * 9 + 13)},   // too few frames for the delay
  };
  for (const TriggerCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "trigger frame " << c.frame << " sample " << c.sample);
    Geometry(10, 40);
    setup.Trigger = c.trigger;
    setup.TriggerSource = c.source;
    setup.TriggerDomain = c.domain;
    setup.BBSpan = c.span;
    Bind(true);
    memory.ResetBlocks();
    memory.NextBlock();
    Status(c.lastNext, 0, 1, 500, c.frame, c.sample);
    memory.FinishBlock();
    const BlockEntry& b = blocks[0];
    EXPECT_EQ(b.TriggerFrame, c.wantFrame);
    EXPECT_EQ(b.TrigSample, c.wantSample);
    EXPECT_EQ(b.LastFrame, c.wantLast);
    EXPECT_EQ(b.Ticks, c.wantTicks);
    EXPECT_EQ(b.TriggerPos, c.wantPos);
    EXPECT_EQ(b.TriggerPosRefined, c.wantPos);
  }
}

// The extremes of power of an SDRAM frame's first points: (index, first
// half, second half) of the minimum and of the maximum, ties to the earlier.
std::array<int32_t, 6> Extremes(uint32_t frame, int32_t points) {
  std::vector<int64_t> power;
  for (int32_t n = 0; n < points; ++n) {
    const uint32_t w = pci::SimulatedCard::SdramSample(1, frame, static_cast<uint32_t>(n));
    const int64_t a = static_cast<int16_t>(w & 0xFFFF), b = static_cast<int16_t>(w >> 16);
    power.push_back(a * a + b * b);
  }
  const auto lo = std::min_element(power.begin(), power.end()) - power.begin();
  const auto hi = std::max_element(power.begin(), power.end()) - power.begin();
  const auto half = [&](ptrdiff_t i, int shift) {
    return static_cast<int32_t>(static_cast<int16_t>(pci::SimulatedCard::SdramSample(1, frame, static_cast<uint32_t>(i)) >> shift));
  };
  return {static_cast<int32_t>(lo), half(lo, 0), half(lo, 16), static_cast<int32_t>(hi), half(hi, 0), half(hi, 16)};
}

std::array<int32_t, 6> Stored(const FrameMinMax& m) {
  return {m.MinIndex, m.MinFirst, m.MinSecond, m.MaxIndex, m.MaxFirst, m.MaxSecond};
}

TEST_F(FamilyBMemControlTest, ScanFindsTheExtremesOfTheCardsFramesAndSplitsLongBlocks) {
  Geometry(1000, 1006);
  setup.FFTPoints = 1024;
  Bind(true);
  memory.ResetBlocks();
  memory.NextBlock();
  Status(1000, 0, 1, 9000);
  memory.FinishBlock();
  EXPECT_EQ(minMax[0].MinIndex, -1);  // not scanned yet
  EXPECT_EQ(memory.TransferFrames(), 64);
  EXPECT_EQ(run.FramesScanned, 640);
  EXPECT_EQ(memory.TransferFrames(), 100);
  EXPECT_EQ(run.FramesScanned, 1000);
  for (uint32_t slot : {0u, 1u, 10u, 11u, 639u, 640u, 999u}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(Stored(minMax[slot]), Extremes(slot, 1024));
  }
  EXPECT_EQ(frames[0].Scan[2], 0xFFFF);
  // The window page moves every eleven frames and again at each call's start.
  int copies = 0;
  for (const pci::SlaveCommand& c : card->Commands()) copies += c.code == 46 && c.p0 == kFetchFrames;
  EXPECT_EQ(copies, 59 + 33);

  // One reverse flag swaps the halves of every sample.
  setup.FrequencyReverse = 1;
  run.FramesScanned = 0;
  memory.TransferFrames();
  const std::array<int32_t, 6> e = Extremes(0, 1024);
  EXPECT_EQ(minMax[0].MaxFirst, e[5]);
  EXPECT_EQ(minMax[0].MaxSecond, e[4]);
}

}  // namespace
}  // namespace driver::familyb
