// A family-B run over the simulated card: blocks started by command 5 end by
// the card's block policy, the memory control scans them, and the frame data
// reads the frames the card's memory holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <string>
#include <span>
#include <vector>

#include "card_test_host.h"
#include "carrier_phase.h"
#include "familyb/frame_data.h"
#include "familyb/mem_control.h"
#include "familyb/run.h"
#include "familyb/start.h"
#include "object_prefix.h"
#include "pci/signal_scene.h"
#include "pci/simulated_card.h"

namespace driver::familyb {
namespace {

constexpr int32_t kSlots = 100;
constexpr uint64_t kSeed = 11;

class FamilyBRunCardTest : public ::testing::Test,
                           private testing::OwnObjectPrefix,
                           protected driver::testing::CardTestHost {
 protected:
  FamilyBRunCardTest() : OwnObjectPrefix("runcard") {
    WithOptionCal();
    access = std::make_unique<TAccess>(Host({"prog"}));
    card->SetSdramSeed(kSeed);
    cal.MaxFrameSlots = kSlots;
    cal.MaxBlockSize = kSlots;
    setup.Band = kBandRf1;
    setup.FFTPoints = 1024;
    setup.BlockSize = 10;
    setup.TriggerCount = 1;
    setup.TriggerTimes = 3;
    setup.UnitPeriod = 1e-6;
    setup.FrameLength = 1e-3;
    setup.FramePeriod = 1e-3;
    setup.IQScale = 1;
    start = std::make_unique<TStart>(StartHost{access.get(), &clock, &current.Record(), &control, kSlots, &log});
    run = std::make_unique<TRun>(RunHost{&current.Record(), true, kSlots, 46000.5, {}, &setup, access.get(), &cal,
                                         start.get(), &memory, &clock, [] { return 46001.25; },
                                         [](TSetupRecord&) {}});
    memory.Bind(MemHost{access.get(), &run->Record(), &current.Record(), Table<BlockEntry>(TRun::kBlockAttr),
                        Table<FrameAttr>(TRun::kFrameAttr), Table<FrameMinMax>(TRun::kFrameMinMax),
                        Table<uint32_t>(TRun::kIqFrameScratch), [this] { data->DropCurrentFrame(); }, nullptr,
                        nullptr});
    data = std::make_unique<TData66>(DataHost{access.get(), &run->Record(), &current.Record(), &calibration.Record(),
                                              &cal, Table<BlockEntry>(TRun::kBlockAttr),
                                              Table<FrameAttr>(TRun::kFrameAttr),
                                              Table<FrameMinMax>(TRun::kFrameMinMax),
                                              Table<FrameAttr>(TRun::kZoomFrameAttr), nullptr,
                                              [] { return 46001.25; }, nullptr});
  }

  template <typename Entry>
  std::span<Entry> Table(TRun::TableIndex i) {
    SharedBlock& table = run->Table(i);
    return {static_cast<Entry*>(table.Data()), table.Size() / sizeof(Entry)};
  }

  // Beats until the run is idle again; the codes of the beats.
  std::vector<int32_t> RunToIdle() {
    std::vector<int32_t> codes;
    run->Start();
    do {
      uint16_t flags = 0;
      codes.push_back(run->Beat(flags));
    } while (run->GetState() != kStateIdle && codes.size() < 200);
    return codes;
  }

  std::unique_ptr<TAccess> access;
  CalRecord cal{};
  TSetupRecord setup{};
  TSharedSetupTable current{"CurSetupTable"};
  TSharedSetupTable calibration{"CalSetupTable"};
  uint16_t control = 0;
  std::unique_ptr<TStart> start;
  TMemControl memory;
  std::unique_ptr<TRun> run;
  std::unique_ptr<TData66> data;
};

TEST_F(FamilyBRunCardTest, ThreeCountedBlocksEndingAtOnceGiveTheCardsFrames) {
  card->SetBlockPolicy({pci::BlockPolicy::End::AtOnce});
  const std::vector<int32_t> codes = RunToIdle();
  EXPECT_EQ(card->Blocks(), 3u);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 21), 3) << ::testing::PrintToString(codes);  // block ends
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[codes.size() - 2], 5);
  EXPECT_EQ(run->Record().ValidFrames, 30);
  EXPECT_EQ(run->Record().BlockCount, 2);

  // The newest frame is the last one of block 2 (slots 32 .. 47); each
  // block wrote the samples of its own seed (blocks 3, 2, 1 back from it).
  ASSERT_EQ(data->FrameToSlot(0), 32 + 9);
  std::vector<double> values(1024);
  double stamp = 1;
  for (int32_t z : {0, 15, 29}) {
    const int32_t slot = data->FrameToSlot(z);
    const uint64_t seed = pci::SimulatedCard::FrameSeed(kSeed, unsigned(3 - z / 10));
    ASSERT_EQ(data->GetData("Active", "TimeN", z, values.data(), stamp) & 1u, 0u) << z;
    EXPECT_EQ(values[100], int16_t(pci::SimulatedCard::SdramSample(seed, uint32_t(slot), 100) >> 16)) << z;
  }
  // The scan's extremes agree with the frame's own samples.
  int32_t nMin = 0, nMax = 0;
  double min = 0, max = 0;
  data->GetMinMax("Active", "TimeAmpl", 15, 0, 1023, nMin, nMax, min, max);
  data->GetData("Active", "TimeR", 15, values.data(), stamp);
  EXPECT_EQ(std::max_element(values.begin(), values.end()) - values.begin(), nMax);
}

TEST_F(FamilyBRunCardTest, BlockThatEndsAfterPollsKeepsTheRunAcquiringMeanwhile) {
  card->SetBlockPolicy({pci::BlockPolicy::End::AfterPolls, 4});
  setup.TriggerTimes = 1;
  const std::vector<int32_t> codes = RunToIdle();
  EXPECT_GE(std::count(codes.begin(), codes.end(), 19), 1) << ::testing::PrintToString(codes);
  EXPECT_EQ(card->Blocks(), 1u);
  EXPECT_EQ(run->Record().ValidFrames, 10);
}

// A carrier 110 kHz above the centre at a 5 MHz span, captured in one block
// of 8, 16 or 32 frames that ended where it began, or ran round its region
// to a slot in its middle or at its end: the block's frames N-1 .. 0 joined
// are one continuous stretch, the carrier's phase one line whose slope is
// its offset from the centre.
TEST_F(FamilyBRunCardTest, ABlockReadOldestFirstIsOneContinuousStretch) {
  constexpr double kCenter = 1.5e9, kOffset = 110e3, kSpan = 5e6;
  const pci::SceneTuning tuning{kCenter, 1.28 * kSpan, kSpan, -82};
  card->SetTuning(tuning);
  card->SetScene(pci::SignalScene::Parse("noise -170\ncarrier " + std::to_string(kCenter + kOffset) + " -16\n"));
  setup.TriggerTimes = 1;
  struct Case {
    bool wrapped;
    uint16_t wrapSlot;
  };
  for (int32_t blockSize : {8, 16, 32}) {
    const Case cases[] = {{false, 0}, {true, uint16_t(blockSize / 2 + 1)}, {true, uint16_t(blockSize + 5)}};
    for (const Case c : cases) {
      for (uint64_t seed : {uint64_t{11}, uint64_t{12}}) {
        SCOPED_TRACE(::testing::Message() << "block " << blockSize << " wrapped " << c.wrapped << " at " << c.wrapSlot
                                          << " seed " << seed);
        card->SetSdramSeed(seed);
        card->SetBlockPolicy({pci::BlockPolicy::End::AtOnce, 0, 64000, 0, c.wrapped, c.wrapSlot});
        setup.BlockSize = blockSize;
        RunToIdle();
        ASSERT_EQ(run->Record().ValidFrames, blockSize);
        const auto x = driver::testing::JoinedFrames(*data, "Active", blockSize, 1024);
        ASSERT_EQ(x.size(), size_t(blockSize) * 1024);
        const driver::testing::PhaseLine line = driver::testing::FitCarrierPhase(x, 1024);
        EXPECT_LT(line.worstBoundaryResidual, 0.01);
        EXPECT_NEAR(line.slope, 2 * std::numbers::pi * kOffset / tuning.sampleRateHz, 1e-7);
      }
    }
  }
}

}  // namespace
}  // namespace driver::familyb
