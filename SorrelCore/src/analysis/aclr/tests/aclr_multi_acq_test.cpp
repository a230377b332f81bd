#include "aclr_signals.h"

#include "sorrel/ACLRMultiAcq.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>


namespace Sorrel {

// Test access to the channel shape of ACLRMultiAcq.
struct ACLRMultiAcqAccess {
  static float RRC(float f, float rate, float rollOff) { return ACLRMultiAcq::RRCFreqResponse(f, rate, rollOff); }
  static int Slices(const ACLRMultiAcq& m) { return m.nofSlices; }
};

}  // namespace Sorrel

using namespace aclr_test;

namespace {

// A channel of roll-off 0.3 sliced for a maximum bandwidth of 150 kHz;
// by default the self test's: 300 kHz root raised cosine (300 kHz symbol
// rate) in three slices of 100 kHz, RBW 1 kHz.
struct Sliced {
  ACLRMultiAcq m;
  VecReal32 centers;
  int length = 0;
  float width = 0;
  int points = 0;
  Sliced() = default;
  explicit Sliced(int averages, FIRFilterTypeTag filter = ROOT_NYQUIST) {
    Init(filter, 300000, 300000, 1000, averages, 1000);
  }
  void Init(FIRFilterTypeTag filter, float symbolRate, float channel, float rbw, int averages, int tracePoints) {
    m.Init(centers, length, width, points, filter, symbolRate, 0.3f, channel, kInterval, rbw, 150000, averages,
           tracePoints, 50);
  }
  std::vector<VecCplx32> Blocks(unsigned seed, int n = 0) const {
    std::vector<VecCplx32> blocks;
    for (int s = 0; s < centers.GetSize(); ++s) blocks.push_back(Noise(n > 0 ? n : length, 1.0, seed + 97 * s));
    return blocks;
  }
  float Power() {
    std::vector<VecReal32> spectra(centers.GetSize());
    return m.GetPower(spectra.data());
  }
};

}  // namespace

TEST(ACLRMultiAcq, InitSlicesTheChannel) {
  Sliced s(2);
  ASSERT_EQ(s.centers.GetSize(), 3);
  EXPECT_FLOAT_EQ(s.width, 100000);
  EXPECT_FLOAT_EQ(s.centers[0], -100000);
  EXPECT_FLOAT_EQ(s.centers[2], 100000);
  // 1000 trace points across 300 kHz, 300.3 Hz apart: a 100 kHz slice from
  // edge to edge holds 334.
  EXPECT_EQ(s.points, 334);
  EXPECT_GE(s.length, static_cast<int>(2.2292 / 1000 / kInterval));
}

TEST(ACLRMultiAcq, WhiteNoiseReadsDensityTimesSymbolRate) {
  Sliced s(40);
  for (int k = 0; k < 40; ++k) ASSERT_EQ(s.m.AddData(s.Blocks(100 + k).data()), RETURN_STATE_FINISHED);
  // Amplitude weighting by the root raised cosine: its square integrates to
  // the symbol rate.
  const double expected = 1.0 / 100 / kFs * 300000;
  EXPECT_NEAR(dB(s.Power() / expected), 0.0, 0.2);
}

TEST(ACLRMultiAcq, UnfilteredChannelReadsDensityTimesBandwidth) {
  Sliced s(40, FILTER_NONE);
  for (int k = 0; k < 40; ++k) s.m.AddData(s.Blocks(300 + k).data());
  EXPECT_NEAR(dB(s.Power() / (1.0 / 100 / kFs * 300000)), 0.0, 0.2);
}

TEST(ACLRMultiAcq, ChannelShapeAtItsEdges) {
  struct Case {
    float f, expected;
  };
  // Symbol rate 1, roll-off 0.35: flat to 0.325, zero from 0.675.
  const Case cases[] = {{0, 1}, {0.325f, 1}, {-0.325f, 1}, {0.5f, std::sqrt(0.5f)}, {-0.5f, std::sqrt(0.5f)},
                        {0.675f, 0}, {1, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_NEAR(ACLRMultiAcqAccess::RRC(c.f, 1, 0.35f), c.expected, 1e-6f) << c.f;
  const float inside = ACLRMultiAcqAccess::RRC(0.33f, 1, 0.35f);
  EXPECT_LT(inside, 1.0f);
  EXPECT_GT(inside, ACLRMultiAcqAccess::RRC(0.67f, 1, 0.35f));
}

TEST(ACLRMultiAcq, RbwAboveAFifthOfTheBandwidthThrows) {
  Sliced s;
  EXPECT_NO_THROW(s.Init(ROOT_NYQUIST, 300000, 300000, 30000, 1, 1000));
  const int slices = s.centers.GetSize(), length = s.length;
  try {
    s.Init(ROOT_NYQUIST, 300000, 300000, 30001, 1, 1000);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_RBW_TOO_LARGE);
    EXPECT_STREQ(e.sourceFile, "SorrelCore/src/analysis/aclr/ACLRMultiAcq");
    EXPECT_EQ(e.line, 50);
  }
  EXPECT_EQ(s.length, length);
  EXPECT_EQ(s.centers.GetSize(), slices);
  // No set-up is left: no slice takes noise.
  std::vector<VecCplx32> none;
  EXPECT_EQ(s.m.SetNoiseVector(none.data()), RETURN_STATE_BAD_INPUT);
}

TEST(ACLRMultiAcq, ChannelWithoutBandwidthIsRefused) {
  Sliced s;
  try {
    s.Init(FILTER_NONE, 300000, 0, 1000, 1, 1000);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_INVALID_INPUT_PARAMETER);
  }
  EXPECT_EQ(s.centers.GetSize(), 0);
}

TEST(ACLRMultiAcq, WideRootRaisedCosineChannelCountsSlicesOverItsOccupiedBand) {
  // (1 + 0.3) 100 kHz = 130 kHz occupied in a 400 kHz channel: one slice of
  // up to 145.5 kHz covers it, and that slice is the whole channel.
  Sliced s;
  s.Init(ROOT_NYQUIST, 100000, 400000, 1000, 1, 101);
  EXPECT_EQ(s.centers.GetSize(), 1);
  EXPECT_FLOAT_EQ(s.width, 400000);
  s.Init(FILTER_NONE, 100000, 400000, 1000, 1, 101);
  EXPECT_EQ(s.centers.GetSize(), 3);
}

TEST(ACLRMultiAcq, ShortBlockStoresNothing) {
  Sliced s(2);
  std::vector<VecCplx32> blocks = s.Blocks(1);
  blocks[1] = Noise(s.length - 1, 1.0, 2);
  EXPECT_EQ(s.m.AddData(blocks.data()), RETURN_STATE_BAD_INPUT);
  try {
    s.Power();
    FAIL() << "a block was stored";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_DIVIDE_BY_ZERO);
  }
}

TEST(ACLRMultiAcq, HistoriesKeepTheLatestAveragesPlusOne) {
  // With one average the history keeps two blocks: the third drops the first.
  Sliced a(1), b(1);
  a.m.AddData(a.Blocks(1).data());
  a.m.AddData(a.Blocks(2).data());
  a.m.AddData(a.Blocks(3).data());
  b.m.AddData(b.Blocks(2).data());
  b.m.AddData(b.Blocks(3).data());
  EXPECT_FLOAT_EQ(a.Power(), b.Power());
}

TEST(ACLRMultiAcq, NoiseNeedsWholeBlocksOfOneCountPerSlice) {
  Sliced s(1);
  std::vector<VecCplx32> noise = s.Blocks(5, s.length - 1);
  EXPECT_EQ(s.m.SetNoiseVector(noise.data()), RETURN_STATE_BAD_INPUT);
  noise = s.Blocks(5, 2 * s.length);
  noise[2] = Noise(3 * s.length, 1.0, 9);
  EXPECT_EQ(s.m.SetNoiseVector(noise.data()), RETURN_STATE_BAD_INPUT);
  // Neither call left a noise estimate behind.
  s.m.AddData(s.Blocks(7).data());
  const float measured = s.Power();
  Sliced clean(1);
  clean.m.AddData(clean.Blocks(7).data());
  EXPECT_FLOAT_EQ(measured, clean.Power());
}

TEST(ACLRMultiAcq, NoiseIsSubtractedDownToATenthOfTheTotal) {
  const double noiseDensityPower = 1.0 / 100 / kFs * 300000;
  const double amplitude = std::sqrt(noiseDensityPower * 100);  // a tone of the noise's power
  Sliced s(30);
  for (int k = 0; k < 30; ++k) {
    std::vector<VecCplx32> blocks = s.Blocks(1000 + k);
    blocks[1] = Sum(blocks[1], Tone(s.length, kFs, 10000, amplitude));
    s.m.AddData(blocks.data());
  }
  ASSERT_EQ(s.m.SetNoiseVector(s.Blocks(50, 40 * s.length).data()), RETURN_STATE_FINISHED);
  EXPECT_NEAR(dB(s.Power() / (amplitude * amplitude / 100)), 0.0, 0.3);

  // Noise far above the signal: the result is held at -10 dB of the total.
  Sliced t(1);
  t.m.AddData(t.Blocks(3).data());
  std::vector<VecCplx32> loud;
  for (int k = 0; k < 3; ++k) loud.push_back(Noise(t.length, 10.0, 60 + k));
  Sliced u(1);
  u.m.AddData(u.Blocks(3).data());
  const float total = u.Power();
  ASSERT_EQ(t.m.SetNoiseVector(loud.data()), RETURN_STATE_FINISHED);
  EXPECT_FLOAT_EQ(t.Power(), 0.1f * total);
}

TEST(ACLRMultiAcq, SpectraAreOneTracePerSliceInDbm) {
  Sliced s(1);
  s.m.AddData(s.Blocks(11).data());
  std::vector<VecReal32> spectra(3);
  s.m.GetSpectrum(spectra.data());
  for (const VecReal32& trace : spectra) {
    ASSERT_EQ(trace.GetSize(), s.points);
    for (int i = 0; i < trace.GetSize(); ++i) ASSERT_TRUE(std::isfinite(trace[i]));
  }
  // White noise of 1/100 W (10 dBm) over 800 kHz: about -19 dBm in 1 kHz.
  EXPECT_NEAR(spectra[1][s.points / 2], 10 * std::log10(1.0 / 100 * 1000 / kFs * 1000), 10.0);
}

TEST(ACLRMultiAcq, SliceNarrowerThanTheResolutionStillHasABand) {
  Sliced s;
  s.Init(FILTER_NONE, 0, 200, 1000, 1, 11);
  const VecCplx32 block = Noise(s.length, 1.0, 4);
  s.m.AddData(&block);
  const float power = s.Power();
  EXPECT_TRUE(std::isfinite(power));
  EXPECT_GT(power, 0);
}

TEST(ACLRMultiAcq, CopiesOwnTheirHistories) {
  Sliced s(4);
  s.m.AddData(s.Blocks(21).data());
  ACLRMultiAcq copy = s.m;
  const float before = s.Power();
  s.m.AddData(s.Blocks(22, 0).data());
  std::vector<VecReal32> spectra(3);
  EXPECT_FLOAT_EQ(copy.GetPower(spectra.data()), before);
  EXPECT_EQ(ACLRMultiAcqAccess::Slices(copy), 3);
}

TEST(ACLRMultiAcq, SelfTestWithoutTheRecordFailsItsPowerCase) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(ACLRMultiAcq::UnitTest(recorder));
  EXPECT_EQ(recorder.GetTestCount(), 1);
  EXPECT_EQ(recorder.GetFailureCount(), 1);
}
