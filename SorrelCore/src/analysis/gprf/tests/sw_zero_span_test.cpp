#include "sorrel/DSPUtils.h"
#include "sorrel/SWZeroSpan.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Sorrel;

namespace {

// Set up for RBW 1 at fs 50 without input decimation: factor 4, two stages.
void SetUpFactorFour(SWZeroSpan& m) {
  long long required = 0;
  double rate = 0;
  ASSERT_EQ(m.Init(required, rate, 1, 1, 50), SORREL_NO_ERROR);
}

// The ramp 0, 1, 2, ... as real samples.
VecCplx32 Ramp(int n) {
  VecReal32 ramp;
  DSPUtils::Ramp(ramp, n, 0.0f, 1.0f);
  return VecCplx32(ramp);
}

}  // namespace

TEST(SWZeroSpan, DecimationFactorForTheRbw) {
  struct Case {
    double fs, rbw;
    long long factor;
    double rate;
  };
  // F doubles while rbw <= 0.05 fs / F.
  const Case cases[] = {{50, 1, 4, 12.5}, {50, 2.6, 1, 50}, {50, 2.5, 2, 25}, {50, 1.25, 4, 12.5},
                        {50, 1.2, 4, 12.5}, {1e6, 100, 512, 1e6 / 512}};
  for (const Case& c : cases) {
    long long factor = 0;
    double rate = 0, scaled = 0;
    EXPECT_EQ(SWZeroSpan::GetDecimationFactor(factor, rate, c.fs, c.rbw), SORREL_NO_ERROR);
    EXPECT_EQ(factor, c.factor) << c.rbw;
    EXPECT_DOUBLE_EQ(rate, c.rate) << c.rbw;
    SWZeroSpan::GetDecimationFactor(factor, scaled, rate, c.fs, c.rbw, 8);
    EXPECT_DOUBLE_EQ(scaled, 8 * c.rate / c.fs);
  }
  long long factor = 0;
  double rate = 0;
  EXPECT_THROW(SWZeroSpan::GetDecimationFactor(factor, rate, 50, 0), SorrelException);
}

TEST(SWZeroSpan, LargestRbw) {
  EXPECT_DOUBLE_EQ(SWZeroSpan::GetMaxRBW(50), 20);
  EXPECT_DOUBLE_EQ(SWZeroSpan::GetMaxRBW(25, 50), 2.5);
  EXPECT_DOUBLE_EQ(SWZeroSpan::GetMaxRBW(50, 50), 20);
  EXPECT_NEAR(SWZeroSpan(40, 12.5).GetMaxRBW(), 5, 1e-6);
}

TEST(SWZeroSpan, InitBuildsTheCascadeTheInputStillNeeds) {
  struct Case {
    long long inputDecimation;
    long long required;
  };
  // Factor 4 at fs 50 and RBW 1: two, one or no stages of 65 taps.
  const Case cases[] = {{1, 348}, {2, 142}, {4, 39}};
  for (const Case& c : cases) {
    SWZeroSpan m;
    long long required = 0;
    double rate = 0, scaled = 0;
    EXPECT_EQ(m.Init(required, scaled, rate, 1, c.inputDecimation, 50), SORREL_NO_ERROR);
    EXPECT_EQ(required, c.required) << c.inputDecimation;
    EXPECT_DOUBLE_EQ(rate, 12.5);
    EXPECT_DOUBLE_EQ(scaled, 40 * 12.5 / 50);
    EXPECT_EQ(m.GetRequiredInputLength(0), c.required);
  }
}

TEST(SWZeroSpan, UnusableInputDecimationKeepsTheSetUp) {
  SWZeroSpan m;
  SetUpFactorFour(m);
  for (long long bad : {0LL, -2LL, 3LL, 8LL}) {
    long long r = -1;
    double d = -1;
    EXPECT_EQ(m.Init(r, d, 1, bad, 50), SORREL_INVALID_INPUT_PARAMETER) << bad;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(m.GetRequiredInputLength(100), 748);
  }
}

TEST(SWZeroSpan, LaterInitWithoutDecimationDropsTheCascade) {
  SWZeroSpan m;
  SetUpFactorFour(m);
  EXPECT_EQ(m.GetRequiredInputLength(100), 748);
  long long required = 0;
  double rate = 0;
  m.Init(required, rate, 5, 1, 50);
  EXPECT_EQ(required, 39);
  EXPECT_EQ(m.GetRequiredInputLength(100), 139);
}

TEST(SWZeroSpan, SettlingRemovalLeavesTheRequestedLength) {
  SWZeroSpan m;
  SetUpFactorFour(m);
  const VecCplx32 iq = Ramp(m.GetRequiredInputLength(100));
  VecReal32 out;
  m.ApplyRBW(out, iq, POWER_UNIT_LINEAR);
  EXPECT_EQ(out.GetSize(), 100);
  m.DisableSettlingRemoval();
  m.ApplyRBW(out, iq, POWER_UNIT_LINEAR);
  EXPECT_EQ(out.GetSize(), 139);
  m.EnableSettlingRemoval();
  m.ApplyRBW(out, iq, POWER_UNIT_LINEAR);
  EXPECT_EQ(out.GetSize(), 100);
}

TEST(SWZeroSpan, RampThroughUnitGainFilters) {
  // A ramp through linear-phase filters of unit gain is the ramp delayed by
  // 32 input samples a stage and 19.5 decimated samples in the RBW filter.
  SWZeroSpan m;
  SetUpFactorFour(m);
  VecReal32 out;
  m.ApplyRBW(out, Ramp(m.GetRequiredInputLength(100)), POWER_UNIT_LINEAR);
  for (int i = 0; i < 100; i += 11) EXPECT_NEAR(out[i], 96 + 4 * (39 + i - 19.5), 0.01 * (96 + 4 * (39 + i))) << i;
}

TEST(SWZeroSpan, UnitsOfTheOutput) {
  SWZeroSpan m;
  VecCplx32 iq(3);
  iq[0] = {1, 0};
  iq[1] = {0, -0.1f};
  iq[2] = {0.6f, 0.8f};
  VecReal32 out;
  m.Apply(out, iq, POWER_UNIT_LINEAR);
  ASSERT_EQ(out.GetSize(), 3);
  EXPECT_FLOAT_EQ(out[1], 0.1f);
  EXPECT_FLOAT_EQ(out[2], 1);
  for (PowerUnit unit : {POWER_UNIT_DB, POWER_UNIT_DB_PLUS_10}) {
    m.Apply(out, iq, unit);
    EXPECT_NEAR(out[0], 10, 1e-5);  // 1 V peak in 50 ohms
    EXPECT_NEAR(out[1], -10, 1e-4);
  }
}

TEST(SWZeroSpan, CopiesOwnTheirFilters) {
  SWZeroSpan* original = new SWZeroSpan;
  SetUpFactorFour(*original);
  SWZeroSpan copy(*original);
  const VecCplx32 iq = Ramp(original->GetRequiredInputLength(50));
  VecReal32 a, b;
  original->ApplyRBW(a, iq, POWER_UNIT_DB);
  delete original;
  copy.ApplyRBW(b, iq, POWER_UNIT_DB);
  ASSERT_EQ(b.GetSize(), 50);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a[i], b[i]);
}
