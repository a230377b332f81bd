#include "tavik/fpu_control.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <xmmintrin.h>

namespace {

TEST(FpuControl, SaveLoadsMaskedDefaultAndReturnsCallersWord) {
  const uint16_t callers = 0x037F;  // the Linux default: double-extended, all masked
  tavik::Restore8087CW(callers);
  EXPECT_EQ(tavik::Save8087CW(), callers);
  EXPECT_EQ(tavik::Get8087CW(), tavik::kLoaded8087CW);
  // Precision and rounding as the default word, every exception masked.
  EXPECT_EQ(tavik::Get8087CW() & 0x0F00, tavik::kDefault8087CW & 0x0F00);
  EXPECT_EQ(_mm_getcsr() & 0x1F80, 0x1F80u);
  tavik::Restore8087CW(callers);
  EXPECT_EQ(tavik::Get8087CW(), callers);
}

TEST(FpuControl, RestoreCarriesRoundingIntoMxcsr) {
  const uint16_t original = tavik::Get8087CW();
  tavik::Restore8087CW(0x0F7F);  // round toward zero
  EXPECT_EQ(_mm_getcsr() & 0x6000, 0x6000u);
  EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
  tavik::Restore8087CW(original);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST(FpuControl, GuardRestoresOnExceptionAndClearsPendingFlags) {
  const uint16_t original = tavik::Get8087CW();
  try {
    tavik::FpuGuard guard;
    volatile double zero = 0.0;
    volatile double result = 1.0 / zero;  // masked: sets the flag, no trap
    (void)result;
    EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(tavik::Get8087CW(), original);
  EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));
}

}  // namespace
