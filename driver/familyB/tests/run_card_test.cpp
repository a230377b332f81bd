// A family-B run over the simulated card: blocks started by command 5 end by
// the card's block policy, the memory control scans them, and the frame data
// reads the frames the card's memory holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "card_test_host.h"
#include "familyb/frame_data.h"
#include "familyb/mem_control.h"
#include "familyb/run.h"
#include "familyb/start.h"
#include "object_prefix.h"
#include "pci/simulated_card.h"

namespace driver::familyb {
namespace {

constexpr int32_t kSlots = 100;
constexpr uint64_t kSeed = 11;

struct OwnPrefix {
  OwnPrefix() { testing::UseOwnObjectPrefix("runcard"); }
};

class FamilyBRunCardTest : public ::testing::Test, private OwnPrefix, protected driver::testing::CardTestHost {
 protected:
  FamilyBRunCardTest() {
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

  // The newest frame is the last one of block 2 (slots 32 .. 47).
  ASSERT_EQ(data->FrameToSlot(0), 32 + 9);
  std::vector<double> values(1024);
  double stamp = 1;
  for (int32_t z : {0, 15, 29}) {
    const int32_t slot = data->FrameToSlot(z);
    ASSERT_EQ(data->GetData("Active", "TimeN", z, values.data(), stamp) & 1u, 0u) << z;
    EXPECT_EQ(values[100], int16_t(pci::SimulatedCard::SdramSample(kSeed, uint32_t(slot), 100) >> 16)) << z;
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

}  // namespace
}  // namespace driver::familyb
