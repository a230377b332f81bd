#include "fpu_probe.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>

namespace {

TEST(FpuProbe, UnmaskedExceptionsFollowTheMaskBits) {
  EXPECT_EQ(fpu_probe::UnmaskedExceptions(0x037F), 0);
  EXPECT_EQ(fpu_probe::UnmaskedExceptions(0x1332), FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  EXPECT_EQ(fpu_probe::UnmaskedExceptions(0x0340), FE_ALL_EXCEPT);
}

TEST(FpuProbe, DivisionFaultsOnlyOnTrappingFlags) {
  struct Case {
    double a, b;
    int trapping;
    double expected;
  };
  const double fault = fpu_probe::kFloatFault;
  const Case cases[] = {
      {1.0, 0.0, FE_DIVBYZERO, fault},
      {1.0, 0.0, FE_INVALID, 1.0 / 0.0},  // zero divide not trapping: +inf
      {0.0, 0.0, FE_INVALID, fault},
      {1e308, 1e-10, FE_OVERFLOW, fault},
      {1.0, 4.0, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, 0.25},
      {1.0, 3.0, FE_INEXACT, fault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fpu_probe::DivideProbe(c.a, c.b, c.trapping), c.expected) << c.a << "/" << c.b;
  }
}

TEST(FpuProbe, DivisionKeepsCallersFlagsAndRounding) {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_UPWARD);
  std::feraiseexcept(FE_UNDERFLOW);
  EXPECT_EQ(fpu_probe::DivideProbe(1.0, 0.0, FE_DIVBYZERO), fpu_probe::kFloatFault);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_UNDERFLOW);
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(FpuProbe, TrappingNowSeesUnmaskedExceptions) {
  std::fenv_t saved;
  std::fegetenv(&saved);
  EXPECT_EQ(fpu_probe::TrappingNow(), 0);  // the process default masks all
  feenableexcept(FE_DIVBYZERO);
  EXPECT_EQ(fpu_probe::TrappingNow(), FE_DIVBYZERO);
  std::fesetenv(&saved);
}

TEST(FpuProbe, IntegerDivisionFaults) {
  struct Case {
    int32_t a, b, expected;
  };
  const Case cases[] = {
      {7, 2, 3}, {-7, 2, -3}, {7, 0, 123}, {INT_MIN, -1, 123}, {INT_MIN, 1, INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(fpu_probe::IntDivideProbe(c.a, c.b), c.expected);
}

}  // namespace
