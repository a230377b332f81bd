#include "sorrel/CCDF.h"
#include "sorrel/MathUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Sorrel;

namespace {

// Complex Gaussian noise of mean power `power` per sample.
VecCplx32 Noise(int n, double power, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> g(0.0f, static_cast<float>(std::sqrt(power / 2)));
  VecCplx32 v(n);
  for (int i = 0; i < n; ++i) v[i] = {g(rng), g(rng)};
  return v;
}

VecCplx32 Constant(int n, float re, float im) {
  VecCplx32 v(n);
  for (int i = 0; i < n; ++i) v[i] = {re, im};
  return v;
}

CCDFParameters Parameters(double fs, double acquisition, double measurement) {
  return CCDFParameters{0, fs, acquisition, measurement};
}

}  // namespace

TEST(CCDF, GaussianNoiseFollowsTheReferenceCurve) {
  const int n = 1000000;
  CCDF m;
  CCDFResults r;
  m.Apply(r, Noise(n, 0.05, 1));
  ASSERT_EQ(r.ccdf.GetSize(), 201);
  ASSERT_EQ(r.levels.GetSize(), 201);
  EXPECT_EQ(r.sampleCount, n);
  EXPECT_EQ(r.nofSamples, n);
  EXPECT_NEAR(r.averagePower, 10 * std::log10(0.05) + 10, 0.01);
  for (int k = 0; k <= 80; ++k) {
    const double x = r.levels[k];
    EXPECT_NEAR(x, 0.1 * k, 1e-5);
    const double p = std::exp(-std::pow(10.0, x / 10));
    const double standardError = 100 * std::sqrt(p * (1 - p) / n);
    EXPECT_NEAR(r.ccdf[k], 100 * p, 5 * standardError) << x << " dB";
  }
  EXPECT_NEAR(r.percentAboveAverage, 36.79, 0.25);
  VecReal32 levels, percent;
  m.GetGaussianReference(levels, percent);
  EXPECT_NEAR(percent[0], 36.787945f, 1e-5f);
  EXPECT_NEAR(percent[100], 100 * std::exp(-10.0), 1e-6);
}

TEST(CCDF, ProbabilityTableOfGaussianNoise) {
  CCDF m;
  CCDFResults r;
  m.Apply(r, Noise(1000000, 1.0, 2));
  ASSERT_EQ(r.probabilityTable.GetRows(), 6);
  const float probabilities[] = {0.0001f, 0.001f, 0.01f, 0.1f, 1, 10};
  for (int row = 0; row < 6; ++row) EXPECT_FLOAT_EQ(r.probabilityTable[row][0], probabilities[row]);
  // 10 and 1 percent: 10 log10(-ln q), half a bin (0.005 dB) above.
  EXPECT_NEAR(r.probabilityTable[5][1], 10 * std::log10(std::log(10.0)), 0.03);
  EXPECT_NEAR(r.probabilityTable[4][1], 10 * std::log10(std::log(100.0)), 0.05);
  // One sample in 10^6 is 0.0001 percent: reached, held to the peak.
  for (int row = 0; row < 6; ++row) {
    EXPECT_NE(r.probabilityTable[row][1], -999.0f) << row;
    EXPECT_LE(r.probabilityTable[row][1], r.peakToAverage) << row;
  }
}

TEST(CCDF, ConstantEnvelopeReachesNoTableRow) {
  CCDF m;
  CCDFResults r;
  m.Apply(r, Constant(5000, 0.3f, -0.4f));
  EXPECT_NEAR(r.peakToAverage, 0, 1e-4);
  EXPECT_NEAR(r.percentAboveAverage, 100, 1e-4);
  for (int k = 1; k < 201; ++k) EXPECT_EQ(r.ccdf[k], 0) << k;
  for (int row = 0; row < 6; ++row) EXPECT_EQ(r.probabilityTable[row][1], -999.0f) << row;
}

TEST(CCDF, AverageOutsideTheHistogramStaysInside) {
  // All zeros: every level is far below -150 dBm, and so is the average.
  CCDF m;
  CCDFResults r;
  VecCplx32 zeros(1000);
  zeros.SetZero();
  m.Apply(r, zeros);
  EXPECT_LT(r.averagePower, -150);
  EXPECT_EQ(r.percentAboveAverage, 100);
  EXPECT_EQ(r.ccdf[0], 100);
  for (int row = 0; row < 6; ++row) EXPECT_EQ(r.probabilityTable[row][1], -999.0f);

  // Far above 100 dBm: the average is held to the top bin, with every
  // sample.
  CCDF loud;
  loud.Apply(r, Constant(100, 1e7f, 0));
  EXPECT_GT(r.averagePower, 100);
  EXPECT_EQ(r.percentAboveAverage, 100);
  EXPECT_EQ(r.ccdf[0], 100);
  for (int k = 1; k < 201; ++k) EXPECT_EQ(r.ccdf[k], 0);
  for (int row = 0; row < 6; ++row) EXPECT_EQ(r.probabilityTable[row][1], -999.0f);

  // Nothing accumulated at all.
  CCDF empty;
  empty.Apply(r, VecCplx32());
  EXPECT_EQ(r.sampleCount, 0);
  EXPECT_EQ(r.percentAboveAverage, 0);
  for (int row = 0; row < 6; ++row) EXPECT_EQ(r.probabilityTable[row][1], -999.0f);
}

TEST(CCDF, TwoHalvesGiveWhatOneCallGives) {
  const VecCplx32 record = Noise(200001, 0.2, 3);
  VecCplx32 first, second;
  MathUtils::Copy(first, 100000, record, 0);
  MathUtils::Copy(second, 100001, record, 100000);
  CCDF whole, halves;
  CCDFResults a, b;
  whole.Apply(a, record);
  halves.Apply(b, first);
  halves.Apply(b, second);
  EXPECT_EQ(a.sampleCount, b.sampleCount);
  EXPECT_NEAR(a.averagePower, b.averagePower, 1e-5);
  EXPECT_FLOAT_EQ(a.peakToAverage, b.peakToAverage);
  EXPECT_FLOAT_EQ(a.percentAboveAverage, b.percentAboveAverage);
  for (int k = 0; k < 201; ++k) EXPECT_FLOAT_EQ(a.ccdf[k], b.ccdf[k]) << k;
  for (int row = 0; row < 6; ++row) EXPECT_FLOAT_EQ(a.probabilityTable[row][1], b.probabilityTable[row][1]);

  // Reset starts a new accumulation.
  halves.Reset();
  halves.Apply(b, record);
  EXPECT_EQ(b.sampleCount, a.sampleCount);
  EXPECT_FLOAT_EQ(b.percentAboveAverage, a.percentAboveAverage);
}

TEST(CCDF, InitChoosesTheMeasurementFilter) {
  struct Case {
    const char* name;
    bool bypass;
    double fs, acquisition, measurement;
    SorrelErrorCodeTag code;
    int settling;
  };
  const Case cases[] = {
    {"equal bandwidths", false, 12.8, 10.24, 10.24, SORREL_NO_ERROR, 0},
    {"within 0.01 percent", false, 12.8, 10.24, 10.24 * (1 - 0.00009), SORREL_NO_ERROR, 0},
    {"1 percent narrower", false, 12.8, 10.24, 10.24 * 0.99, SORREL_NO_ERROR, 80},
    {"bypassed", true, 12.8, 10.24, 5, SORREL_NO_ERROR, 0},
    {"wider than the acquisition", false, 1000, 12.8, 12.9, SORREL_CCDF_PARAMETER_ERROR, 0},
    {"above 0.8 fs", false, 12.8, 12.8, 10.25, SORREL_CCDF_PARAMETER_ERROR, 0},
  };
  for (const Case& c : cases) {
    CCDF m;
    m.SetMeasFilterBypass(c.bypass);
    int settling = -1;
    EXPECT_EQ(m.Init(settling, Parameters(c.fs, c.acquisition, c.measurement)), c.code) << c.name;
    EXPECT_EQ(settling, c.settling) << c.name;
  }
}

TEST(CCDF, SetupSkipsTheChecks) {
  CCDF m;
  int settling = -1;
  // Wider than 0.8 fs: Init refuses, Setup designs the filter.
  EXPECT_EQ(m.Setup(settling, Parameters(12.8, 12.8, 10.25)), SORREL_NO_ERROR);
  EXPECT_EQ(settling, 80);
  EXPECT_EQ(m.Setup(settling, Parameters(12.8, 10.24, 10.24)), SORREL_NO_ERROR);
  EXPECT_EQ(settling, 0);
}

TEST(CCDF, FilterCountsAllButItsSettlingSamples) {
  CCDF m;
  int settling = 0;
  ASSERT_EQ(m.Init(settling, Parameters(12.8, 10.24, 5.0)), SORREL_NO_ERROR);
  ASSERT_EQ(settling, 80);
  CCDFResults r;
  m.Apply(r, Noise(1000, 1.0, 4));
  EXPECT_EQ(r.sampleCount, 920);
  m.Apply(r, Noise(80, 1.0, 5));  // all settling
  EXPECT_EQ(r.sampleCount, 920);
  m.Apply(r, Noise(81, 1.0, 6));
  EXPECT_EQ(r.sampleCount, 921);

  // The filter narrows white noise: about (5 / 12.8) of its power remains.
  CCDF plain;
  CCDFResults unfiltered;
  const VecCplx32 noise = Noise(100000, 1.0, 7);
  plain.Apply(unfiltered, noise);
  CCDF narrow;
  narrow.Init(settling, Parameters(12.8, 10.24, 5.0));
  narrow.Apply(r, noise);
  EXPECT_NEAR(r.averagePower - unfiltered.averagePower, 10 * std::log10(5.0 / 12.8), 0.6);
}

TEST(CCDF, CopiesOwnTheirFilter) {
  CCDF* original = new CCDF;
  int settling = 0;
  original->Init(settling, Parameters(12.8, 10.24, 5.0));
  CCDF copy(*original);
  CCDFResults a, b;
  const VecCplx32 noise = Noise(5000, 1.0, 8);
  original->Apply(a, noise);
  delete original;
  copy.Apply(b, noise);
  EXPECT_EQ(b.sampleCount, 4920);
  EXPECT_FLOAT_EQ(a.averagePower, b.averagePower);
}
