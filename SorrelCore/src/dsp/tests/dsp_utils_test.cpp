// DSPUtils on small worked cases; NumPy comparisons in oracle/.

#include "sorrel/DSPUtils.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Sorrel {
namespace {

VecReal32 R32(std::initializer_list<float> values) {
  VecReal32 v(static_cast<int>(values.size()));
  int i = 0;
  for (float x : values) v[i++] = x;
  return v;
}

std::vector<float> Values(const VecReal32& v) {
  std::vector<float> out;
  for (int i = 0; i < v.GetSize(); ++i) out.push_back(v[i]);
  return out;
}

// The groups of three are {1, 5, 3} and {-2, 4, 0}; the 9 left over produces no output.
TEST(DSPUtils, DetectorsOverGroups) {
  const VecReal32 in = R32({1, 5, 3, -2, 4, 0, 9});  // the 7th value is a partial group
  struct Row {
    DetectorType type;
    int group;
    std::vector<float> want;
  };
  // The sample detector takes the first value of each group. Max-min writes two values per group,
  // maximum first, but with groups of one it writes each value once, so the length stays 7. A
  // group longer than the input gives an empty result.
  const Row rows[] = {
      {DETECTOR_AVERAGE, 3, {3, 2.0f / 3}},
      {DETECTOR_MAXIMUM, 3, {5, 4}},
      {DETECTOR_MINIMUM, 3, {1, -2}},
      {DETECTOR_MAX_MIN, 3, {5, 1, 4, -2}},
      {DETECTOR_RMS, 3, {std::sqrt(35.0f / 3), std::sqrt(20.0f / 3)}},
      {DETECTOR_SAMPLE, 3, {1, -2}},
      {DETECTOR_MAX_MIN, 1, {1, 5, 3, -2, 4, 0, 9}},
      {DETECTOR_AVERAGE, 8, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.type << " group " << row.group);
    VecReal32 out;
    DSPUtils::Detect(out, in, row.group, row.type);
    const auto got = Values(out);
    ASSERT_EQ(got.size(), row.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], row.want[i], 1e-5);
  }
  // An unknown detector type must return without even resizing the output.
  VecReal32 untouched = R32({42});
  DSPUtils::Detect(untouched, in, 3, static_cast<DetectorType>(9));
  EXPECT_EQ(Values(untouched), std::vector<float>{42});
}

TEST(DSPUtils, ShiftsPhasesAndDifferences) {
  VecReal32 out;
  DSPUtils::FFTShift(out, R32({0, 1, 2, 3, 4}));
  // For an odd length the second part starts at index 3 of 5, so the value from index 0 lands in
  // the middle, at index 2; for length 4 the halves simply swap.
  EXPECT_EQ(Values(out), (std::vector<float>{3, 4, 0, 1, 2}));
  DSPUtils::FFTShift(out, R32({0, 1, 2, 3}));
  EXPECT_EQ(Values(out), (std::vector<float>{2, 3, 0, 1}));

  VecReal32 phases = R32({3.5f, -7.0f, 1.0f});
  // Values outside -pi to pi move by one turn: 3.5 becomes about -2.783 and -7 about -0.717, while
  // 1 is left exactly as it was.
  DSPUtils::MapPhase(phases);
  EXPECT_NEAR(phases[0], 3.5 - 2 * M_PI, 1e-6);
  EXPECT_NEAR(phases[1], -7.0 + 2 * M_PI, 1e-6);
  EXPECT_FLOAT_EQ(phases[2], 1.0f);

  // The step from 3 to -3 is -6, more than half a period, so one period is added and the second
  // value becomes about 3.283.
  DSPUtils::Unwrap(out, R32({3.0f, -3.0f}), static_cast<float>(2 * M_PI));
  EXPECT_FLOAT_EQ(out[0], 3.0f);
  EXPECT_NEAR(out[1], -3.0 + 2 * M_PI, 1e-6);

  // n values have n - 1 differences, so a single value gives an empty result; {4, 1, 3} gives 1 -
  // 4 = -3 and 3 - 1 = 2.
  DSPUtils::Derivative(out, R32({4}));
  EXPECT_EQ(out.GetSize(), 0);
  DSPUtils::Derivative(out, R32({4, 1, 3}));
  EXPECT_EQ(Values(out), (std::vector<float>{-3, 2}));
}

TEST(DSPUtils, AnchoredUnwrapRunsBothWaysFromTheIndex) {
  const float twoPi = static_cast<float>(2 * M_PI);
  VecReal32 v = R32({-3.0f, 3.0f, -3.0f, 3.0f});
  // Index 2 is fixed at -3 and both neighbours are unwrapped against it: 3 lies 6 away and drops
  // to about -3.283. Index 0 is then compared with the new value at index 1, from which -3 is only
  // 0.283 away, so it stays.
  DSPUtils::Unwrap(v, 2, -3.0f, twoPi);
  EXPECT_FLOAT_EQ(v[2], -3.0f);
  EXPECT_NEAR(v[3], 3.0f - twoPi, 1e-5);
  EXPECT_NEAR(v[1], 3.0f - twoPi, 1e-5);
  EXPECT_NEAR(v[0], -3.0f, 1e-5);
}

TEST(DSPUtils, LineFitAndResidualAgainstTheIndex) {
  VecReal64 x(3), y(3), residual;
  for (int i = 0; i < 3; ++i) {
    // x equals the index, and y = 2x + 1 lies exactly on a line, so slope 2 and intercept 1 must
    // leave a residual of zero.
    x[i] = i;
    y[i] = 2 * i + 1;
  }
  double slope = 0, intercept = 0;
  DSPUtils::LinearLeastSquareFit(slope, intercept, residual, x, y);
  EXPECT_NEAR(slope, 2, 1e-12);
  EXPECT_NEAR(intercept, 1, 1e-12);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(residual[i], 0, 1e-12);
}

TEST(DSPUtils, ResamplingKeepsDoublePrecision) {
  VecCplx64 in(2), out;
  // Neither 1e-12 nor 1/3 survives a trip through float unchanged, so the exact comparisons below
  // fail if any step narrows to single precision.
  in[0] = {0.1, 1e-12};
  in[1] = {-0.3, 1.0 / 3};
  DSPUtils::Upsample(out, in, 2);
  ASSERT_EQ(out.GetSize(), 4);
  EXPECT_EQ(out[0].im, 1e-12);
  EXPECT_EQ(out[2].im, 1.0 / 3);
  // With a factor of 2, one zero follows each input sample, the last one included.
  EXPECT_EQ(out[1].re, 0.0);
  EXPECT_EQ(out[3].im, 0.0);

  VecReal32 down;
  // Factor 3 from offset 1 picks indices 1 and 4; the next, 7, lies just past the seven values.
  DSPUtils::Downsample(down, R32({0, 1, 2, 3, 4, 5, 6}), 3, 1);
  EXPECT_EQ(Values(down), (std::vector<float>{1, 4}));
  DSPUtils::Duplicate(down, R32({1, 2}), 3);
  EXPECT_EQ(Values(down), (std::vector<float>{1, 1, 1, 2, 2, 2}));
}

TEST(DSPUtils, FpgaGainNormalisesToAPowerOfTwo) {
  VecReal32 out;
  float gain = 0;
  // The taps sum to 4, already a power of two, so they come back unchanged with that gain.
  DSPUtils::GetFPGAGain(out, gain, R32({1, 1, 1, 1}));
  EXPECT_EQ(gain, 4);
  EXPECT_EQ(Values(out), (std::vector<float>{1, 1, 1, 1}));
  // A sum of 3 goes down to the power of two below it: the gain is 2 and each tap becomes 2/3, so
  // that the returned taps sum to the gain.
  DSPUtils::GetFPGAGain(out, gain, R32({1, 1, 1}));
  EXPECT_EQ(gain, 2);
  for (float t : Values(out)) EXPECT_NEAR(t, 2.0 / 3, 1e-6);
  // At frequency 0 the shifted sum is the plain sum.
  DSPUtils::GetFPGAGain(out, gain, R32({2, 2, 2}), 0.0);
  EXPECT_EQ(gain, 2);
  for (float t : Values(out)) EXPECT_NEAR(t, 2.0 / 3, 1e-6);
}

TEST(DSPUtils, MovingAverageKeepsTheEdges) {
  VecReal32 out;
  // Index 3 becomes (3 + 4 + 10) / 3 = 17/3; the first and last values lack a neighbour and are
  // copied.
  DSPUtils::MovingAverage(out, R32({1, 2, 3, 4, 10}), 3);
  EXPECT_EQ(Values(out), (std::vector<float>{1, 2, 3, 17.0f / 3, 10}));
  // An even width reaches back further than forward: position i averages the values at i - 1 and
  // i, so only position 0 is copied.
  DSPUtils::MovingAverage(out, R32({1, 2, 3, 4, 10}), 2);  // positions 1 .. 4
  EXPECT_EQ(Values(out), (std::vector<float>{1, 1.5f, 2.5f, 3.5f, 7}));
  // An input shorter than the width comes back unchanged.
  DSPUtils::MovingAverage(out, R32({1, 2}), 3);
  EXPECT_EQ(Values(out), (std::vector<float>{1, 2}));
}

// Designs the window method cannot make are refused with 8005, in both
// precisions, and the caller's taps stay as they were.
TEST(DSPUtils, RefusedFilterDesignsLeaveTheTapsUnchanged) {
  // Each case holds the same design for both precisions, so that the two overloads cannot drift
  // apart in what they refuse.
  struct Case {
    const char* name;
    std::function<void(VecReal32&)> single;
    std::function<void(VecReal64&)> wide;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"low pass, 4 taps", [](VecReal32& t) { DSPUtils::LowPass(t, 0.1, 4); },
       [](VecReal64& t) { DSPUtils::LowPass(t, 0.1, 4); }},
      {"low pass, 0 taps", [](VecReal32& t) { DSPUtils::LowPass(t, 0.1, 0); },
       [](VecReal64& t) { DSPUtils::LowPass(t, 0.1, 0); }},
      {"low pass, negative taps", [](VecReal32& t) { DSPUtils::LowPass(t, 0.1, -3); },
       [](VecReal64& t) { DSPUtils::LowPass(t, 0.1, -3); }},
      {"low pass at half the rate", [](VecReal32& t) { DSPUtils::LowPass(t, 0.5, 11); },
       [](VecReal64& t) { DSPUtils::LowPass(t, 0.5, 11); }},
      {"low pass at NaN", [=](VecReal32& t) { DSPUtils::LowPass(t, nan, 11); },
       [=](VecReal64& t) { DSPUtils::LowPass(t, nan, 11); }},
      {"high pass at 0", [](VecReal32& t) { DSPUtils::HighPass(t, 0.0, 11); },
       [](VecReal64& t) { DSPUtils::HighPass(t, 0.0, 11); }},
      {"band pass, low above high", [](VecReal32& t) { DSPUtils::BandPass(t, 0.3, 0.1, 11); },
       [](VecReal64& t) { DSPUtils::BandPass(t, 0.3, 0.1, 11); }},
      {"band pass past half the rate", [](VecReal32& t) { DSPUtils::BandPass(t, 0.1, 0.6, 11); },
       [](VecReal64& t) { DSPUtils::BandPass(t, 0.1, 0.6, 11); }},
  };
  for (const Case& c : cases) {
    VecReal32 single(3);
    VecReal64 wide(3);
    // The fill value of 7 and the length of 3 match none of the designs asked for, so a resize or
    // a partial write would show.
    for (int i = 0; i < 3; ++i) single[i] = 7.0f, wide[i] = 7.0;
    for (int form = 0; form < 2; ++form) {
      try {
        form == 0 ? c.single(single) : c.wide(wide);
        // Reached only when the design did not throw; an exception of another type is not caught
        // here and fails the test.
        ADD_FAILURE() << c.name << " was designed";
      } catch (const SorrelException& e) {
        EXPECT_EQ(e.code, 8005) << c.name;
      }
    }
    ASSERT_EQ(single.GetSize(), 3) << c.name;
    ASSERT_EQ(wide.GetSize(), 3) << c.name;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(single[i], 7.0f) << c.name;
      EXPECT_EQ(wide[i], 7.0) << c.name;
    }
  }
  VecReal32 taps;
  // Together with the refusal of 4 taps above, this fixes the limit at 5.
  DSPUtils::BandPass(taps, 0.1, 0.3, 5);  // the smallest design still made
  EXPECT_EQ(taps.GetSize(), 5);
}

// The full convolution is summed for each output over the first vector in
// ascending order, as a plain loop over the first outside the second does:
// the same values to the bit, in blocks of outputs and at the edges alike.
TEST(DSPUtils, ConvolutionEqualsThePlainLoopToTheBit) {
  // The pairs put the longer vector on either side and include lengths that are no multiple of a
  // power of two, so that full blocks, leftovers and edges all occur.
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 40}, {101, 4096}, {129, 1000}, {40, 3}, {200, 150}, {17, 48}};
  for (const auto& [la, lb] : sizes) {
    VecReal32 a(la), b(lb), got;
    for (int i = 0; i < la; ++i) a[i] = std::sin(0.37f * static_cast<float>(i) + 0.1f);
    for (int j = 0; j < lb; ++j) b[j] = std::cos(0.013f * static_cast<float>(j * j % 977));
    std::vector<float> want(static_cast<size_t>(la + lb - 1), 0.0f);
    // With i in the outer loop, each output receives its products in ascending i. Float addition
    // is not associative, so another order could change the last bits.
    for (int i = 0; i < la; ++i)
      for (int j = 0; j < lb; ++j) want[static_cast<size_t>(i + j)] += a[i] * b[j];
    DSPUtils::Conv(got, a, b);
    EXPECT_EQ(Values(got), want) << la << " " << lb;
  }
}

// CrossCorr2's lags are summed over the second vector in ascending order,
// as a plain loop does, in blocks of lags and at the edges alike.
TEST(DSPUtils, CrossCorr2EqualsThePlainLoopToTheBit) {
  struct Case {
    int la, lb, lags;
  };
  // In the first case 264 - 144 + 1 = 121, so the second vector overlaps fully at every lag. In
  // {20, 7, 20} the overlap shrinks from lag 14 on, and in {1, 1, 3} lags 1 and 2 have no terms
  // and must be zero.
  const Case cases[] = {{264, 144, 121}, {20, 7, 20}, {7, 20, 5}, {300, 16, 290}, {1, 1, 3}};
  for (const Case& c : cases) {
    // The length of the output is set before the call, as it tells CrossCorr2 how many lags to
    // compute.
    VecCplx32 a(c.la), b(c.lb), got(c.lags);
    for (int i = 0; i < c.la; ++i) a[i] = {std::sin(0.37f * static_cast<float>(i)), std::cos(0.11f * static_cast<float>(i * i % 91))};
    for (int j = 0; j < c.lb; ++j) b[j] = {std::cos(0.23f * static_cast<float>(j)), -std::sin(0.7f * static_cast<float>(j) + 0.2f)};
    DSPUtils::CrossCorr2(got, a, b);
    for (int k = 0; k < c.lags; ++k) {
      Cplx32 want{0, 0};
      // The second vector is conjugated, the first is advanced by the lag, and the sum stops at
      // whichever vector ends first.
      for (int i = 0; i < c.lb && k + i < c.la; ++i) want = want + Cplx32{b[i].re, -b[i].im} * a[k + i];
      EXPECT_EQ(got[k].re, want.re) << c.la << " " << c.lb << " lag " << k;
      EXPECT_EQ(got[k].im, want.im) << c.la << " " << c.lb << " lag " << k;
    }
  }
}

}  // namespace
}  // namespace Sorrel
