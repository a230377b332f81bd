// The resampler's whole positions: the position of a time on the working
// arrays, the positions a step spans, and the values read at whole
// positions, against the arrays themselves and against Resample at the
// times of those positions.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fsp/shared/wlan/channel_resampler.h"

namespace channel_resampler_test {

using fsp::wlan::WlanChannelResampler;

struct Case {
  int32_t origin, interpolation;
  double delay;
};

class WholePositions : public ::testing::TestWithParam<Case> {};

TEST_P(WholePositions, ReadTheArraysAndAgreeWithResample) {
  const Case c = GetParam();
  // A working array with a guard of 8 before index 0: index k holds k + 0.25, -k / 2.
  constexpr int64_t kFirst = -8, kEnd = 200;
  std::vector<double> I, Q;
  for (int64_t k = kFirst; k < kEnd; ++k) I.push_back(double(k) + 0.25), Q.push_back(-0.5 * double(k));
  const double* i = I.data() - kFirst;
  const double* q = Q.data() - kFirst;
  WlanChannelResampler r;
  r.SetBlock(c.origin, c.interpolation, 1, &i, &q, kFirst, kEnd);
  r.SetAlignment(0, c.delay, 1.0);
  const double L = c.interpolation > 1 ? c.interpolation : 1;

  EXPECT_EQ(r.PositionStep(3.0), 3.0 * L);
  // The time of index 5: (t - origin + delay) L = 5.
  const double t5 = c.origin - c.delay + 5 / L;
  EXPECT_NEAR(r.Position(0, t5), 5.0, 1e-9);

  // Every fourth index from -12: the four below the guard and those from
  // 200 on read as zero.
  double outI[60], outQ[60];
  r.ReadPositions(0, -12, 4, outI, outQ, 60);
  for (int32_t n = 0; n < 60; ++n) {
    const int64_t k = -12 + 4 * int64_t(n);
    const bool inside = k >= kFirst && k < kEnd;
    EXPECT_EQ(outI[n], inside ? double(k) + 0.25 : 0.0) << k;
    EXPECT_EQ(outQ[n], inside ? -0.5 * double(k) : 0.0) << k;
  }

  // Resample at a time on a whole position, one input sample apart: the
  // same values within rounding of the time.
  double rI[20], rQ[20];
  ASSERT_EQ(r.ResampleChannel0(t5, 1.0, rI, rQ, 20), 0);
  r.ReadPositions(0, 5, int64_t(L), outI, outQ, 20);
  for (int32_t n = 0; n < 20; ++n) {
    EXPECT_NEAR(rI[n], outI[n], 1e-6) << n;
    EXPECT_NEAR(rQ[n], outQ[n], 1e-6) << n;
  }
}

// Between whole positions Resample interpolates linearly, samples outside
// the arrays reading as zero: across both ends of the arrays, on positions
// below zero and at positions that are no number or too large for any index.
TEST(ResampleBetweenPositions, InterpolatesLinearlyWithZerosOutside) {
  constexpr int64_t kFirst = -8, kEnd = 40;
  std::vector<double> I, Q;
  for (int64_t k = kFirst; k < kEnd; ++k) I.push_back(double(k) + 0.25), Q.push_back(3.0 - 0.5 * double(k * k % 7));
  const double* i = I.data() - kFirst;
  const double* q = Q.data() - kFirst;
  auto sample = [&](const std::vector<double>& x, double k) {
    return k >= double(kFirst) && k < double(kEnd) ? x[size_t(int64_t(k) - kFirst)] : 0.0;
  };
  for (const int32_t L : {1, 4, 16}) {
    WlanChannelResampler r;
    r.SetBlock(3, L, 1, &i, &q, kFirst, kEnd);
    // Positions from -13.6875 on in steps of 0.6875 (exact in binary): past
    // both ends of the arrays.
    const double u0 = -13.6875, du = 0.6875;
    constexpr int32_t kCount = 90;
    double outI[kCount], outQ[kCount];
    ASSERT_EQ(r.ResampleChannel0(3 + u0 / L, du / L, outI, outQ, kCount), 0);
    for (int32_t n = 0; n < kCount; ++n) {
      const double u = u0 + n * du;
      const double below = std::floor(u), a = u - below;
      EXPECT_NEAR(outI[n], (1 - a) * sample(I, below) + a * sample(I, below + 1), 1e-12) << "L " << L << " u " << u;
      EXPECT_NEAR(outQ[n], (1 - a) * sample(Q, below) + a * sample(Q, below + 1), 1e-12) << "L " << L << " u " << u;
    }
    // Runs that stay inside the arrays: from the first positions on, up to
    // the last ones, standing still (step 0) and single values.
    struct Run {
      double u0, du;
      int32_t count;
    };
    for (const Run run : {Run{-7.0, 0.6875, 20}, Run{-6.5, 0.6875, 60}, Run{0.3125, 0.6875, 52}, Run{5.5, 0.0, 9},
                          Run{20.0, 0.0, 1}, Run{36.75, 0.0625, 4}}) {
      double runI[64], runQ[64];
      ASSERT_EQ(r.ResampleChannel0(3 + run.u0 / L, run.du / L, runI, runQ, run.count), 0);
      for (int32_t n = 0; n < run.count; ++n) {
        const double u = run.u0 + n * run.du;
        const double below = std::floor(u), a = u - below;
        EXPECT_NEAR(runI[n], (1 - a) * sample(I, below) + a * sample(I, below + 1), 1e-12) << "L " << L << " u " << u;
        EXPECT_NEAR(runQ[n], (1 - a) * sample(Q, below) + a * sample(Q, below + 1), 1e-12) << "L " << L << " u " << u;
      }
    }
    double far[3], farQ[3];
    ASSERT_EQ(r.ResampleChannel0(1e300, 1.0, far, farQ, 3), 0);
    ASSERT_EQ(r.ResampleChannel0(-1e300, 1.0, far + 1, farQ + 1, 1), 0);
    ASSERT_EQ(r.ResampleChannel0(std::nan(""), 1.0, far + 2, farQ + 2, 1), 0);
    EXPECT_EQ(far[0], 0.0);
    EXPECT_EQ(far[1], 0.0);
    EXPECT_TRUE(std::isnan(far[2]));
  }
}

// Whole positions read as the arrays hold them, zero outside: runs that lie
// inside, that end on the last position, that pass it by one and that start
// one before the first.
TEST(ReadPositions, InsideRunsAndRunsThatCrossAnEnd) {
  constexpr int64_t kFirst = -5, kEnd = 31, kPad = 16;
  // The arrays with padding on either side that no read may return.
  std::vector<double> I(kEnd - kFirst + 2 * kPad, 1e300), Q(kEnd - kFirst + 2 * kPad, -1e300);
  for (int64_t k = kFirst; k < kEnd; ++k) {
    I[size_t(k - kFirst + kPad)] = double(k) + 0.5;
    Q[size_t(k - kFirst + kPad)] = -2.0 * double(k);
  }
  const double* i = I.data() + kPad - kFirst;
  const double* q = Q.data() + kPad - kFirst;
  WlanChannelResampler r;
  r.SetBlock(0, 4, 1, &i, &q, kFirst, kEnd);
  struct Run {
    int64_t index, stride;
    int32_t count;
  };
  const Run runs[] = {{-5, 3, 12}, {-5, 3, 13}, {0, 1, 31}, {0, 1, 32}, {-6, 2, 5}, {7, 0, 4}, {30, 7, 1}, {31, 1, 2}};
  for (const Run& run : runs) {
    double outI[40], outQ[40];
    r.ReadPositions(0, run.index, run.stride, outI, outQ, run.count);
    for (int32_t n = 0; n < run.count; ++n) {
      const int64_t k = run.index + n * run.stride;
      const bool inside = k >= kFirst && k < kEnd;
      EXPECT_EQ(outI[n], inside ? double(k) + 0.5 : 0.0) << run.index << " " << run.stride << " " << n;
      EXPECT_EQ(outQ[n], inside ? -2.0 * double(k) : 0.0) << run.index << " " << run.stride << " " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WholePositions,
                         ::testing::Values(Case{0, 1, 0.0}, Case{3, 1, 0.5}, Case{10, 4, 0.0}, Case{7, 16, 0.125}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return "Origin" + std::to_string(info.param.origin) + "L" +
                                  std::to_string(info.param.interpolation) + "Delay" +
                                  std::to_string(int(info.param.delay * 1000));
                         });

}  // namespace channel_resampler_test
