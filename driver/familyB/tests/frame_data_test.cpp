// Family B's frame data over local tables and the simulated card: where a
// frame lies, what its samples give, the header values and the saved files.
#include "familyb/frame_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "card_test_host.h"
#include "driver/frame_file_writer.h"
#include "driver/value_helpers.h"
#include "familyb/block_geometry.h"
#include "object_prefix.h"
#include "pci/simulated_card.h"

namespace driver::familyb {
namespace {

constexpr int32_t kSlots = 200;
constexpr uint64_t kSeed = 7;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class FamilyBFrameDataTest : public ::testing::Test, protected driver::testing::CardTestHost {
 protected:
  FamilyBFrameDataTest() {
    testing::UseOwnObjectPrefix("data");
    WithOptionCal();
    access = std::make_unique<TAccess>(Host({"prog"}));
    card->SetSdramSeed(kSeed);
    cal.MaxFrameSlots = kSlots;
    cal.MaxBlockSize = 150;
    for (TSetupRecord* s : {&current, &calibration}) {
      s->Band = kBandRf1;
      s->FFTPoints = 1024;
      s->ReferenceLevel = -10;
      s->LevelOffset = 2;
      s->GainOffset = -3;
      s->IQScale = 1e-4;
      s->IOffset = 1.5;
      s->QOffset = -2.5;
      s->UnitPeriod = 1e-6;
      s->FrameLength = 1e-3;
      s->FramePeriod = 1e-3;
    }
    current.BlockSize = 10;
    DeriveBlockGeometry(current, kSlots);
    data = Make();
  }

  std::unique_ptr<TData66> Make(FetchGuard guard = nullptr) {
    return std::make_unique<TData66>(DataHost{access.get(), &run, &current, &calibration, &cal, blocks, frames,
                                              minMax, zoomFrames, nullptr, [] { return 46000.5; }, guard});
  }

  // Blocks 0 .. count - 1 acquired, each full and unwrapped; block b's frame
  // slots are numbered so that a frame's ticks tell its slot.
  void Acquire(int32_t count) {
    const int32_t d = current.FrameBlockSize, region = d + kMzr460Layout.spareSlotsPerBlock;
    for (int32_t b = 0; b < count; ++b) {
      BlockEntry& e = blocks[size_t(b)];
      e.FirstSlot = uint16_t(b * region);
      e.LastSlot = uint16_t(b * region + region - 1);
      e.LastFrame = uint16_t(b * region + d - 1);
      e.TriggerPos = 1000 + b;
      e.TriggerPosRefined = 2000 + b;
      for (int32_t i = 0; i < d; ++i) {
        FrameAttr& f = frames[size_t(b * region + i)];
        f.Scan[2] = f.Scan[3] = 0xFFFF;
        f.Ticks = uint32_t(b * region + i);
      }
    }
    run.BlockCount = count - 1;
    run.CurrentBlock = count - 1;
    run.ValidFrames = count * d;
    run.BlockTicks = int32_t(frames[size_t(blocks[size_t(count - 1)].LastFrame)].Ticks);
  }

  int Fetches() const {
    int n = 0;
    for (const pci::SlaveCommand& c : card->Commands()) n += c.code == 46;
    return n;
  }

  std::string TempFile(const std::string& name) { return (drives.Root() / name).string(); }

  std::unique_ptr<TAccess> access;
  CalRecord cal{};
  TSetupRecord current{}, calibration{};
  RunRecord run{};
  std::vector<BlockEntry> blocks = std::vector<BlockEntry>(kSlots);
  std::vector<FrameAttr> frames = std::vector<FrameAttr>(kSlots);
  std::vector<FrameMinMax> minMax = std::vector<FrameMinMax>(kSlots, kNotScanned);
  std::vector<FrameAttr> zoomFrames = std::vector<FrameAttr>(kSlots);
  std::unique_ptr<TData66> data;
};

TEST_F(FamilyBFrameDataTest, FramesMapToSlotsOfTheRingNewestFirst) {
  ASSERT_EQ(current.FrameBlockSize, 10);
  Acquire(3);
  // (z, block, slot, simulation-file address)
  const struct {
    int32_t z, block, slot, address;
  } cases[] = {{0, 2, 32 + 9, 10 * (current.BlockNum - 3)}, {9, 2, 32, 10 * (current.BlockNum - 3) + 9},
               {10, 1, 16 + 9, 10 * (current.BlockNum - 2)}, {29, 0, 0, 10 * (current.BlockNum - 1) + 9},
               {30, -1, -1, -1}, {-1, -1, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(data->FrameToBlock(c.z), c.block) << c.z;
    EXPECT_EQ(data->FrameToSlot(c.z), c.slot) << c.z;
    EXPECT_EQ(data->FrameToAddress(c.z), c.address) << c.z;
  }
  // A block whose newest frame sits before older ones wraps round its region.
  blocks[2].LastFrame = 32 + 2;
  EXPECT_EQ(data->FrameToSlot(5), 32 + 16 - 3);
}

TEST_F(FamilyBFrameDataTest, SampleValuesComeFromTheFetchedFrame) {
  Acquire(2);
  std::vector<double> values(1024);
  double stamp = -1;
  const int32_t slot = data->FrameToSlot(3);
  ASSERT_EQ(data->GetData("Active", "TimeI", 3, values.data(), stamp), 0u);
  EXPECT_NEAR(stamp, (double(slot) - run.BlockTicks) * 1e-6, 1e-12);
  for (int i : {0, 511, 1023}) {
    const uint32_t word = pci::SimulatedCard::SdramSample(kSeed, uint32_t(slot), uint32_t(i));
    EXPECT_DOUBLE_EQ(values[size_t(i)], (int16_t(word >> 16) - 1.5) * 1e-4) << i;
  }
  const int fetches = Fetches();
  ASSERT_EQ(data->GetData("Active", "TimeQ", 3, values.data(), stamp), 0u);
  EXPECT_EQ(Fetches(), fetches);  // the frame is held
  const uint32_t word = pci::SimulatedCard::SdramSample(kSeed, uint32_t(slot), 7);
  EXPECT_DOUBLE_EQ(values[7], (int16_t(word & 0xFFFF) + 2.5) * 1e-4);

  // Invalid frames and a running acquisition give the fill value.
  EXPECT_EQ(data->GetData("Active", "TimeAmpl", 25, values.data(), stamp), 1u);
  EXPECT_DOUBLE_EQ(values[1023], -10 + 2 - 200);
  run.State = kStateAcquiring;
  EXPECT_EQ(data->GetData("Active", "TimeI", 0, values.data(), stamp), 1u);
}

TEST_F(FamilyBFrameDataTest, CalibrationFramesAreFetchedFromBehindTheMemory) {
  std::vector<double> values(1024);
  double stamp = 0;
  card->ClearRecords();
  ASSERT_EQ(data->GetData("Cal", "TimeN", 2, values.data(), stamp), 0u);
  ASSERT_FALSE(card->Commands().empty());
  const pci::SlaveCommand fetch = card->Commands().back();
  EXPECT_EQ(fetch.code, 46);
  EXPECT_EQ(fetch.p0, 2);
  EXPECT_EQ(fetch.p1, kSlots + 9 - 2);
  EXPECT_EQ(values[4], int16_t(pci::SimulatedCard::SdramSample(kSeed, kSlots + 7, 4) >> 16));
  uint32_t ticks = 1;
  std::string dateTime = "x";
  EXPECT_EQ(data->GetFrameHeader("Cal", 2, ticks, dateTime), 0x80u | 0x100u);
  EXPECT_EQ(data->GetFrameHeader("Cal", 10, ticks, dateTime), 1u);
}

// Every process keeps its own frame; a block end read by any process makes
// all of them read again.
TEST_F(FamilyBFrameDataTest, BlockEndDropsTheFrameOfEveryProcess) {
  Acquire(1);
  auto other = Make();
  EXPECT_FALSE(other->CreatedState());
  std::vector<double> values(1024);
  double stamp = 0;
  data->GetData("Active", "TimeN", 0, values.data(), stamp);
  const int fetches = Fetches();
  other->GetData("Active", "TimeN", 4, values.data(), stamp);
  data->GetData("Active", "TimeN", 0, values.data(), stamp);
  EXPECT_EQ(Fetches(), fetches + 1);  // the other's load did not replace this one's frame
  card->SetSdramSeed(kSeed + 1);
  other->DropCurrentFrame();
  EXPECT_EQ(data->State().CurrentFrame, -1);
  data->GetData("Active", "TimeN", 0, values.data(), stamp);
  EXPECT_EQ(Fetches(), fetches + 2);
  EXPECT_EQ(values[0], int16_t(pci::SimulatedCard::SdramSample(kSeed + 1, 9, 0) >> 16));
}

TEST_F(FamilyBFrameDataTest, FetchWithoutTheLockIsTriedAgain) {
  Acquire(1);
  bool free = false;
  int held = 0;
  auto locked = Make([&](const std::function<void()>& fetch) {
    if (!free) return false;
    ++held;
    fetch();
    return true;
  });
  std::vector<double> values(1024);
  double stamp = 0;
  locked->GetData("Active", "TimeN", 0, values.data(), stamp);
  EXPECT_EQ(Fetches(), 0);
  EXPECT_EQ(values[0], 0);
  free = true;
  locked->GetData("Active", "TimeN", 0, values.data(), stamp);
  EXPECT_EQ(held, 1);
  EXPECT_EQ(values[0], int16_t(pci::SimulatedCard::SdramSample(kSeed, 9, 0) >> 16));
}

TEST_F(FamilyBFrameDataTest, HeaderValuesFollowTheSourceAndFormat) {
  Acquire(2);
  EXPECT_EQ(data->GetHeaderText("Active", "TimeA", "YUnit"), "dBm");
  EXPECT_EQ(data->GetHeaderText("Active", "Time", "YUnit"), "");
  EXPECT_EQ(data->GetHeaderText("Active", "", "ZNum"), "20");
  EXPECT_EQ(data->GetHeaderText("Cal", "", "Frames"), "10");
  EXPECT_EQ(data->GetHeaderText("Active", "", "Band"), "RF1");
  EXPECT_EQ(data->GetHeaderText("Active", "", "NoSuchName"), "");
  current.ZoomFactor = 4;
  current.ZoomTimeScale = 8;
  current.Span = 1e6;
  EXPECT_EQ(data->GetHeaderText("Zoom", "", "Span"), "250k");
  EXPECT_EQ(data->GetHeaderText("Zoom", "", "FrameLength"), "8m");
  EXPECT_EQ(data->GetHeaderText("Zoom", "", "BlockSize"), "75");
  current.Band = kBandNone;
  EXPECT_EQ(data->GetHeaderText("Active", "", "FFTPoints"), "");
}

TEST_F(FamilyBFrameDataTest, HeaderOfAShortRangeCountsItsFramesEitherWayRound) {
  Acquire(2);
  const int32_t size = data->BuildHeader("Active", -3, -5);
  const std::vector<std::string> lines = data->HeaderLines();
  EXPECT_EQ(size_t(size), HeaderText(lines).size());
  EXPECT_EQ(lines[0], "Type=MZR560IQT");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "BlockSize=3"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ValidFrames=3"), lines.end());
  data->BuildHeader("Active", -5, -3);
  EXPECT_EQ(data->HeaderLines(), lines);
}

TEST_F(FamilyBFrameDataTest, SavedFilesHaveTheirFormats) {
  Acquire(1);
  EXPECT_EQ(data->SaveHeader("Active", 0, -1, ""), kSaveRefused);
  EXPECT_EQ(data->SaveHeader("Active", 0, -1, TempFile("no/such/folder/h.dat")), kSaveCannotCreate);
  const std::string path = TempFile("saved.dat");
  ASSERT_EQ(data->SaveHeader("Active", -1, 0, path), kSaveDone);
  const std::string header = ReadAll(path);
  EXPECT_EQ(header, HeaderBlock(data->HeaderLines()));
  ASSERT_EQ(data->SaveFrame("Active", -1, 0, path), kSaveDone);
  std::string bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), header.size() + 2 * (24 + 4096));
  FrameAttr first;
  std::memcpy(&first, bytes.data() + header.size(), sizeof first);
  EXPECT_EQ(first.Ticks, 8u);  // the older frame first
  uint32_t sample = 0;
  std::memcpy(&sample, bytes.data() + header.size() + 24 + 4 * 5, 4);
  EXPECT_EQ(sample, pci::SimulatedCard::SdramSample(kSeed, 8, 5));

  current.CorrectionTable[0] = 1.5;
  current.CorrectionTable[1024] = -90;
  ASSERT_EQ(data->SaveFlatness("Active", path), kSaveDone);
  bytes = ReadAll(path);
  const size_t flat = header.size() + 2 * (24 + 4096);
  ASSERT_EQ(bytes.size(), flat + 24 + 4096);
  uint32_t word = 0;
  std::memcpy(&word, bytes.data() + flat + 24, 4);
  EXPECT_EQ(word, (uint32_t(90 * 128) << 16) | uint32_t(1.5 * 128));
  current.CorrectionTable[0] = 300;  // past the 16-bit code: nothing is written
  EXPECT_EQ(data->SaveFlatness("Active", path), kSaveRefused);
  EXPECT_EQ(ReadAll(path).size(), bytes.size());

  ASSERT_EQ(data->SaveDateTime("Active", 0, path), kSaveDone);
  const std::string tail = ReadAll(path).substr(bytes.size());
  EXPECT_EQ(tail.substr(0, 5 + 9), LengthPrefix(tail.size() - 5) + "DateTime=");
  EXPECT_EQ(tail.find(' '), std::string::npos);
}

TEST_F(FamilyBFrameDataTest, ZoomFramesAreReadFromTheWindowWithoutAFetch) {
  run.ZoomValidFrames = 2;
  zoomFrames[1].Scan[2] = zoomFrames[1].Scan[3] = 0xFFFF;  // record 1 is frame 0, the newest
  card->Write32(1024 * 4 * 1 + 4 * 9, (uint32_t(uint16_t(-77)) << 16) | 5);
  std::vector<double> values(1024);
  double stamp = 0;
  card->ClearRecords();
  ASSERT_EQ(data->GetData("Zoom", "TimeN", 0, values.data(), stamp) & 1u, 0u);
  EXPECT_EQ(values[9], -77);
  EXPECT_EQ(Fetches(), 0);
  EXPECT_EQ(data->GetData("Zoom", "TimeN", 1, values.data(), stamp), 1u);  // record 0 holds no data
  EXPECT_EQ(data->GetData("Zoom", "TimeN", 2, values.data(), stamp), 1u);
}

TEST_F(FamilyBFrameDataTest, TriggerPositionAndFrameHeaderOfAnActiveFrame) {
  Acquire(2);
  int32_t out = 0, pos = 0;
  data->GetTriggerPosition("Active", 12, out, pos);
  EXPECT_EQ(out, 1000);  // block 0
  EXPECT_EQ(pos, 2000);
  data->GetTriggerPosition("Active", 40, out, pos);
  EXPECT_EQ(out, 1024 * 10);
  EXPECT_EQ(pos, 1024 * 10);
  FrameAttr& f = frames[size_t(data->FrameToSlot(0))];
  f.EndMark = f.BlockFlags = 0xFFFF;
  uint32_t ticks = 0;
  std::string dateTime;
  EXPECT_EQ(data->GetFrameHeader("Active", 0, ticks, dateTime), 0x02u | 0x08u | 0x80u | 0x100u);
  EXPECT_EQ(ticks, f.Ticks);
  EXPECT_EQ(dateTime, DateTimeToText(46000.5));
}

// A saved range that holds its block's trigger: the header gives the
// trigger's position in the range, the saved records its frame in the range.
TEST_F(FamilyBFrameDataTest, SavedRangeCarriesItsTriggerRelativeToTheRange) {
  Acquire(1);
  current.Trigger = kTriggerNormal;
  current.TriggerPosition = 50;
  FrameAttr& lo = frames[size_t(data->FrameToSlot(2))];
  lo.TrigSampleWord = uint16_t(37 * 32 + 16);
  lo.TriggerFrame = 3;
  blocks[0].TriggerPos = 1024 * 10 - (4 * 1024 + 100);
  data->BuildHeader("Active", -5, -2);
  const std::vector<std::string>& lines = data->HeaderLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TriggerPosition=47"), lines.end());
  EXPECT_EQ(data->State().TriggerFrameOffset, 1);
  const std::string path = TempFile("trigger.dat");
  ASSERT_EQ(data->SaveFrame("Active", -5, -2, path), kSaveDone);
  const std::string bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 4u * (24 + 4096));
  for (size_t k = 0; k < 4; ++k) {
    FrameAttr saved;
    std::memcpy(&saved, bytes.data() + k * (24 + 4096), sizeof saved);
    EXPECT_EQ(saved.TriggerFrame, 1) << k;
    EXPECT_EQ(saved.TrigSampleWord, 37 * 32 + 16) << k;
  }
  EXPECT_EQ(lo.TriggerFrame, 3);  // the memory keeps its own

  // The trigger outside the range: the setting's position, no rewrite of the offset.
  lo.TriggerFrame = 7;
  data->BuildHeader("Active", -5, -2);
  EXPECT_NE(std::find(data->HeaderLines().begin(), data->HeaderLines().end(), "TriggerPosition=50"),
            data->HeaderLines().end());
  EXPECT_EQ(data->State().TriggerFrameOffset, kNoTrigger);
}

TEST_F(FamilyBFrameDataTest, WithoutCardOrFileNothingIsReadOrSaved) {
  access.reset();
  auto none = std::make_unique<TData66>(DataHost{nullptr, &run, &current, &calibration, &cal, blocks, frames, minMax,
                                                 zoomFrames, nullptr, nullptr, nullptr});
  std::vector<double> values(1024, 5);
  double stamp = 0;
  EXPECT_EQ(none->GetData("Active", "TimeI", 0, values.data(), stamp), 1u);
  EXPECT_EQ(values[0], 5);
  EXPECT_EQ(none->BuildHeader("Active", 0, 0), 0);
  EXPECT_EQ(none->SaveFrame("Active", 0, 0, TempFile("x.dat")), kSaveRefused);
  EXPECT_EQ(none->GetHeaderText("Active", "", "ZNum"), "0");
  EXPECT_EQ(none->GetHeaderText("Active", "", "Band"), "RF1");
}

}  // namespace
}  // namespace driver::familyb
