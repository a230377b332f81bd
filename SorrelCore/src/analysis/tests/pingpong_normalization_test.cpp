#include "scratch_folder.h"
#include "sorrel/SorrelException.h"
#include "sorrel/WidebandPingPongNormalization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace Sorrel {
namespace {

TEST(WidebandPingPongNormalization, SetupGivesTheToneSweepAndBlockLength) {
  double first = 0, step = 0;
  int points = 0, length = 0;
  WidebandPingPongNormalization::GetSetup(first, points, step, length);
  EXPECT_EQ(first, 164.5);
  EXPECT_EQ(points, 243);
  EXPECT_EQ(step, 0.5);
  EXPECT_EQ(length, 524288);

  VecReal64 freq, mag, pha, m1, p1, m2, p2;
  WidebandPingPongNormalization().GetChannelResp(freq, mag, pha, m1, p1, m2, p2);
  EXPECT_EQ(freq.GetSize(), 243);
  EXPECT_EQ(mag.GetSize(), 243);
  EXPECT_EQ(pha.GetSize(), 243);
}

// Channel-data files written by hand load into an object, and what it
// saves loads into a new one unchanged.
TEST(WidebandPingPongNormalization, ChannelDataFilesLoadAndSaveBack) {
  ScratchFolder folder("pingpong_files", ScratchFolder::kEnter);
  const char* names[3] = {"freqVec.txt", "magDiffVec.txt", "phaDiffVec.txt"};
  for (int f = 0; f < 3; ++f) {
    std::ofstream out(names[f]);
    out.precision(17);
    for (int i = 0; i < 243; ++i) out << i << ' ' << (f == 0 ? 164.5 + 0.5 * i : std::sin(i * (f + 1.0))) << '\n';
  }
  WidebandPingPongNormalization loaded;
  loaded.LoadChannelResp();
  VecReal64 freq, mag, pha, m1, p1, m2, p2;
  loaded.GetChannelResp(freq, mag, pha, m1, p1, m2, p2);
  ASSERT_EQ(freq.GetSize(), 243);
  EXPECT_EQ(freq[242], 285.5);
  EXPECT_NEAR(mag[5], std::sin(10.0), 1e-12);
  EXPECT_NEAR(pha[7], std::sin(21.0), 1e-12);

  loaded.SaveChannelResp();
  for (const char* name : names) EXPECT_EQ(folder.Lines(name).size(), 243u) << name;
  WidebandPingPongNormalization again;
  again.LoadChannelResp();
  VecReal64 freq2, mag2, pha2;
  again.GetChannelResp(freq2, mag2, pha2, m1, p1, m2, p2);
  for (int i = 0; i < 243; ++i) {
    EXPECT_NEAR(freq2[i], freq[i], 1e-9 * std::fabs(freq[i]));
    EXPECT_NEAR(mag2[i], mag[i], 1e-9);
    EXPECT_NEAR(pha2[i], pha[i], 1e-9);
  }
}

TEST(WidebandPingPongNormalization, MissingChannelDataFileThrows) {
  ScratchFolder folder("pingpong_missing", ScratchFolder::kEnter);
  WidebandPingPongNormalization norm;
  try {
    norm.LoadChannelResp();
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_FILE_OPEN_ERROR);
  }
}

}  // namespace
}  // namespace Sorrel
