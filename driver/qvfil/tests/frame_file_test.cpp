// Reading saved frame files: the blocks the drivers write, read back; files
// that break a bound are refused without reading past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/frame_file_writer.h"
#include "qvfil/frame_file.h"
#include "tavik/rounding.h"

namespace {

using driver::FrameAttr;
using qvfil::FrameFileData;

// Few points keep the files small, so random changes in the fuzz test often hit the header.
constexpr int32_t kPoints = 16;

// The Type line has to stay first, because the family B test replaces lines[0]. The frame count
// goes into both BlockSize and ValidFrames.
std::vector<std::string> Lines(int32_t points, int32_t frames, const std::string& reverse = "Off") {
  return {"Type=KTV5210AIQT",          "FrameReverse=" + reverse, "FFTPoints=" + std::to_string(points),
          "MaxInputLevel=-10",         "LevelOffset=2.5",         "BlockSize=" + std::to_string(frames),
          "ValidFrames=" + std::to_string(frames), "UnitPeriod=1m", "FrameLength=1m",
          "FramePeriod=1m",            "DateTime=2026/12/17@3:00:00", "GainOffset=0.5",
          "IOffset=1",                 "QOffset=-1"};
}

// Frame r of the file (record order): tick 100 + r, samples I = r, Q = i.
std::string Records(int32_t points, int32_t frames) {
  std::string bytes;
  for (int32_t r = 0; r < frames; ++r) {
    FrameAttr attr;
    attr.iValid = attr.qValid = -1;
    attr.tick = uint32_t(100 + r);
    std::vector<uint32_t> samples(static_cast<size_t>(points));
    for (int32_t i = 0; i < points; ++i) samples[size_t(i)] = (uint32_t(r) << 16) | uint32_t(i);
    bytes += driver::FrameRecordBytes(attr, samples);
  }
  return bytes;
}

// Header and frames only, with nothing behind the last record, so cutting a single byte already
// damages a frame.
std::string File(int32_t points, int32_t frames, const std::string& reverse = "Off") {
  return driver::HeaderBlock(Lines(points, frames, reverse)) + Records(points, frames);
}

TEST(FrameFile, FramesAreNumberedNewestFirstUnlessReversed) {
  std::string error;
  auto file = FrameFileData::Parse(File(kPoints, 3), error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->Points(), kPoints);
  EXPECT_EQ(file->Frames(), 3);
  // Frame 0 is the last record, number 2, with tick 100 + 2.
  EXPECT_EQ(file->Attr(0).tick, 102u);
  EXPECT_EQ(file->Attr(2).tick, 100u);
  EXPECT_EQ(file->Samples(0)[5], (2u << 16) | 5u);
  // The header spells the key "MaxInputLevel"; the lookup must ignore case.
  EXPECT_EQ(file->Value("maxinputlevel"), "-10");
  EXPECT_DOUBLE_EQ(file->Scaling().referenceLevel, -10);
  EXPECT_DOUBLE_EQ(file->Scaling().iOffset, 1);
  EXPECT_FALSE(file->HasFlatness());

  auto reversed = FrameFileData::Parse(File(kPoints, 3, "On"), error);
  ASSERT_TRUE(reversed) << error;
  // The same records with "On": now the first record is frame 0.
  EXPECT_EQ(reversed->Attr(0).tick, 100u);
}

TEST(FrameFile, FlatnessRecordReadsBackToItsCodes) {
  // The value 3 / 32768 lies wholly in the low byte, so it reads back only if the bytes behind
  // "40000" are added. The negative values test the sign across the split codes.
  const std::vector<double> ampl = {0.5, -1.25, 3.0 / 32768, 0}, phase = {90, -0.001, 0, 179.9};
  FrameAttr attr;
  // The date and time block behind the record shows that later bytes do not disturb the reading.
  std::string bytes = File(4, 2) + driver::FlatnessRecordBytes(attr, ampl, phase) + driver::DateTimeBlock("x");
  std::string error;
  auto file = FrameFileData::Parse(bytes, error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->HasFlatness());
  for (size_t i = 0; i < ampl.size(); ++i) {
    // Half a step is the most that rounding to the nearest code can cost.
    EXPECT_NEAR(file->FlatnessAmpl()[i], ampl[i], 0.5 / 32768) << i;
    EXPECT_NEAR(file->FlatnessPhase()[i], phase[i], 0.5 / 32768) << i;
  }
}

// Family B's files keep the flatness in 1/128 steps, phase negated.
TEST(FrameFile, FamilyBFlatnessIsReadIn128thSteps) {
  // 255.9921875 is 32767 / 128, the highest amplitude a signed 16-bit code can hold. 0.3 falls
  // between two steps: 38 / 128 = 0.296875 is within the tolerance.
  const std::vector<double> ampl = {0.5, -1.25, 0.3, 255.9921875}, phase = {90, -0.001, -255.5, 179.9};
  std::vector<std::string> lines = Lines(4, 2);
  lines[0] = "Type=MZR560IQT";
  FrameAttr attr;
  const std::string bytes = driver::HeaderBlock(lines) + Records(4, 2) +
                            driver::CoarseFlatnessRecordBytes(attr, ampl, phase) + driver::DateTimeBlock("x");
  std::string error;
  auto file = FrameFileData::Parse(bytes, error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->HasFlatness());
  for (size_t i = 0; i < ampl.size(); ++i) {
    EXPECT_NEAR(file->FlatnessAmpl()[i], ampl[i], 0.5 / 128) << i;
    EXPECT_NEAR(file->FlatnessPhase()[i], phase[i], 0.5 / 128) << i;
  }
  // 256 would need code 32768, one more than fits, so the writer must throw and not wrap to a
  // negative value.
  EXPECT_THROW(driver::CoarseFlatnessRecordBytes(attr, std::vector<double>{256.0}, std::vector<double>{0.0}),
               tavik::IntOverflow);
}

TEST(FrameFile, DamagedFilesAreRefused) {
  const std::string good = File(kPoints, 2);
  // Kept apart from the records so that the last case can swap the one digit of ValidFrames: 12 is
  // the length of "ValidFrames=", and 13 skips the digit as well. The FFTPoints cases declare no
  // frames, so that only the check on the points can refuse them.
  const std::string header = driver::HeaderBlock(Lines(kPoints, 2));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no digit", "x" + good.substr(1)},
      {"short header", good.substr(0, 20)},
      {"wrong digit count", "5" + good.substr(1)},
      {"length digits not digits", "40a12" + good.substr(5)},
      {"truncated frame", good.substr(0, good.size() - 1)},
      {"one frame too many", driver::HeaderBlock(Lines(kPoints, 3)) + Records(kPoints, 2)},
      {"FFTPoints 4096", driver::HeaderBlock(Lines(4096, 0))},
      {"FFTPoints 0", driver::HeaderBlock(Lines(0, 0))},
      {"frame count not a number", header.substr(0, header.find("ValidFrames=") + 12) + "-2" +
                                       header.substr(header.find("ValidFrames=") + 13)},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(FrameFileData::Parse(c.bytes, error)) << c.name;
    // A refusal has to come with a reason, not just a null pointer.
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

// Random changes to the header and record bytes end in a refusal or a file
// whose frames lie inside what was read.
TEST(FrameFile, FuzzedBytesNeverReadPastTheEnd) {
  const std::string good = File(kPoints, 3);
  // The fixed seed gives the same changes in each run, so a failure can be repeated.
  std::mt19937 random(17);
  for (int run = 0; run < 3000; ++run) {
    std::string bytes = good;
    const int changes = 1 + int(random() % 4);
    // One to four bytes are changed; a position may be hit twice.
    for (int k = 0; k < changes; ++k) bytes[random() % bytes.size()] = char(random() % 256);
    // About a third of the files are also cut, to any length from 0 to one byte less than before.
    if (random() % 3 == 0) bytes.resize(random() % bytes.size());
    std::string error;
    auto file = FrameFileData::Parse(bytes, error);
    // A refusal is a good outcome here; the checks below are for files that were accepted.
    if (!file) continue;
    // 24 is the size of the attributes before the samples of a frame.
    ASSERT_LE(size_t(file->Frames()) * (24 + 4 * size_t(file->Points())), bytes.size());
    // Reads the last sample of each frame, the one that would lie outside first if the counts and
    // the stored data disagreed.
    for (int32_t n = 0; n < file->Frames(); ++n) (void)file->Samples(n)[file->Points() - 1];
  }
}

}  // namespace
