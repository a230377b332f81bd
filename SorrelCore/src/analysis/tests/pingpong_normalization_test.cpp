#include "scratch_folder.h"
#include "sorrel/SorrelException.h"
#include "sorrel/WidebandPingPongNormalization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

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

// The protected pieces of the design.
class OpenPingPong : public WidebandPingPongNormalization {
 public:
  using WidebandPingPongNormalization::CplxMatrixDet;
  using WidebandPingPongNormalization::CplxMatrixInv;
  using WidebandPingPongNormalization::GetFilterEdge;
  using WidebandPingPongNormalization::RemoveResponseSpikes;
  using WidebandPingPongNormalization::m_filterEdgeCoef;
};

VecReal64 Filled(int n, double (*f)(int)) {
  VecReal64 v(n);
  for (int i = 0; i < n; ++i) v[i] = f(i);
  return v;
}

// Two measurements of a gentle mismatch, a little apart.
void LoadMeasurements(WidebandPingPongNormalization& norm) {
  norm.ProcessChannelData(Filled(243, [](int i) { return 0.2 + 0.05 * std::sin(i / 30.0); }),
                          Filled(243, [](int i) { return 1.0 + 0.2 * std::cos(i / 25.0); }),
                          Filled(243, [](int i) { return 0.201 + 0.05 * std::sin(i / 30.0); }),
                          Filled(243, [](int i) { return 1.01 + 0.2 * std::cos(i / 25.0); }));
}

// The spike removal gives in place (its outputs over either measurement's
// inputs) what it gives into separate outputs, to the bit.
TEST(WidebandPingPongNormalization, SpikeRemovalIsRightInPlace) {
  const VecReal64 amp1 = Filled(243, [](int i) { return 1.0 + 0.01 * std::sin(i / 30.0) + (i == 100 ? 0.05 : 0.0); });
  const VecReal64 pha1 = Filled(243, [](int i) { return 0.3 * std::cos(i / 25.0) + (i == 60 ? 1.0 : 0.0); });
  const VecReal64 amp2 = Filled(243, [](int i) { return 1.001 + 0.01 * std::sin(i / 30.0); });
  const VecReal64 pha2 = Filled(243, [](int i) { return 0.31 * std::cos(i / 25.0); });
  OpenPingPong norm;
  LoadMeasurements(norm);  // the tone frequencies
  VecReal64 mag, pha;
  norm.RemoveResponseSpikes(mag, pha, amp1, pha1, amp2, pha2);
  ASSERT_EQ(mag.GetSize(), 243);
  ASSERT_EQ(pha.GetSize(), 243);
  // The two spikes were taken out.
  EXPECT_NEAR(pha[60], (pha[59] + pha[61]) / 2, 0.01);
  EXPECT_NEAR(mag[100], (mag[99] + mag[101]) / 2, 0.01);

  for (const bool overFirst : {true, false}) {
    VecReal64 a1 = amp1, p1 = pha1, a2 = amp2, p2 = pha2;
    VecReal64& magOut = overFirst ? a1 : a2;
    VecReal64& phaOut = overFirst ? p1 : p2;
    norm.RemoveResponseSpikes(magOut, phaOut, a1, p1, a2, p2);
    ASSERT_EQ(magOut.GetSize(), 243);
    for (int i = 0; i < 243; ++i) {
      EXPECT_EQ(magOut[i], mag[i]) << overFirst << ' ' << i;
      EXPECT_EQ(phaOut[i], pha[i]) << overFirst << ' ' << i;
    }
  }
}

TEST(WidebandPingPongNormalization, MatrixInverseAndSingularBin) {
  Cplx64 a{1, 2}, b{0.5, -1}, c{-2, 0.25}, d{3, 1};
  Cplx64 i11, i12, i21, i22;
  OpenPingPong::CplxMatrixInv(i11, i12, i21, i22, a, b, c, d);
  // M * M^-1 = identity.
  const Cplx64 p[4] = {a * i11 + b * i21, a * i12 + b * i22, c * i11 + d * i21, c * i12 + d * i22};
  const double want[4] = {1, 0, 0, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(p[k].re, want[k], 1e-12);
    EXPECT_NEAR(p[k].im, 0.0, 1e-12);
  }
  const Cplx64 det = OpenPingPong::CplxMatrixDet(a, b, c, d);
  EXPECT_NEAR(det.re, (a * d - b * c).re, 1e-15);

  Cplx64 two{2, 0}, four{4, 0}, two2{2, 0};
  try {
    OpenPingPong::CplxMatrixInv(i11, i12, i21, i22, Cplx64{1, 0}, two, two2, four);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_SINGULAR_MATRIX);
  }
}

TEST(WidebandPingPongNormalization, FilterEdgeIsTheRootOfTheRollOff) {
  OpenPingPong norm;
  VecReal64 edge;
  norm.GetFilterEdge(edge, 34);
  ASSERT_EQ(edge.GetSize(), 34);
  // Entries of the squared roll-off next to the band, at its middle and at
  // its far end; the taper is their square root.
  struct Entry {
    int index;
    double squared;
  };
  for (const Entry& e : {Entry{0, 0.999999730492829}, Entry{16, 0.5405845137912132}, Entry{33, 0.0}})
    EXPECT_DOUBLE_EQ(edge[e.index], std::sqrt(e.squared)) << e.index;
  // The roll-off falls from next to 1 to 0.
  EXPECT_LT(edge[0], 1.0);
  for (int i = 1; i < 34; ++i) EXPECT_LT(edge[i], edge[i - 1]) << i;
  VecReal64 shorter;
  norm.GetFilterEdge(shorter, 20);
  ASSERT_EQ(shorter.GetSize(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(shorter[i], edge[i]) << i;
}

// A broken limit returns its code and leaves words, filters and properties
// as the last run left them; a copy designs what its original does.
TEST(WidebandPingPongNormalization, LimitBreakLeavesTheLastResults) {
  ScratchFolder folder("pingpong_limits", ScratchFolder::kEnter);
  WidebandPingPongNormalization norm;
  LoadMeasurements(norm);
  VecUInt32 words;
  ASSERT_EQ(norm.Apply(words, 24, 80, 1.0, 5.0), SORREL_NO_ERROR);
  ASSERT_EQ(words.GetSize(), 240);
  double gain = 0, delay = 0;
  norm.GetFilterProperties(gain, delay);
  EXPECT_EQ(delay, 41.0);
  EXPECT_FALSE(std::filesystem::exists("magVecBad.txt"));

  VecUInt32 again = words;
  EXPECT_EQ(norm.Apply(again, 18, 20, 0.1, 5.0), SORREL_WB_IMPULSE_RESPONSE_LIMIT);
  EXPECT_TRUE(again.IsEqual(words, 0));
  double gain2 = 0, delay2 = 0;
  norm.GetFilterProperties(gain2, delay2);
  EXPECT_EQ(gain2, gain);
  EXPECT_EQ(delay2, delay);
  EXPECT_EQ(folder.Lines("magVecBad.txt").size(), 243u);

  auto original = std::make_unique<WidebandPingPongNormalization>();
  LoadMeasurements(*original);
  WidebandPingPongNormalization copy(*original);
  original.reset();
  VecUInt32 copied;
  copy.Apply(copied, 24, 80);
  EXPECT_TRUE(copied.IsEqual(words, 0));
}

// Channel data that ProcessChannelData made, saved and loaded into a new
// object, design the same words.
TEST(WidebandPingPongNormalization, SavedChannelDataDesignsTheSameWords) {
  ScratchFolder folder("pingpong_saved", ScratchFolder::kEnter);
  WidebandPingPongNormalization norm;
  LoadMeasurements(norm);
  norm.SaveChannelResp();
  VecUInt32 words, loadedWords;
  norm.Apply(words, 20, 64);
  WidebandPingPongNormalization loaded;
  loaded.LoadChannelResp();
  loaded.Apply(loadedWords, 20, 64);
  ASSERT_EQ(loadedWords.GetSize(), 192);
  // The files keep 16 digits: a code may move by one.
  for (int i = 0; i < 192; ++i)
    EXPECT_LE(std::abs(static_cast<long>(loadedWords[i] >> 8) - static_cast<long>(words[i] >> 8)), 1) << i;
}

}  // namespace
}  // namespace Sorrel
