// The decibel conversion of the spectrum classes: its own logarithm against
// the library's over the whole float range, and the values it leaves to the
// library.

#include "Decibels.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace Sorrel {
namespace {

TEST(DecibelsTest, LogarithmMatchesTheLibraryOverTheFloatRange) {
  // Every power of 1.001 from the smallest subnormal to the largest float,
  // and the points around sqrt(2) where the range of m changes.
  double worst = 0;
  for (double x = std::ldexp(1.0, -149); x < FLT_MAX; x *= 1.001) {
    const float f = static_cast<float>(x);
    const double exact = std::log10(static_cast<double>(f));
    const double error = std::fabs(Log10OfPositive(f) - exact) / std::max(1.0, std::fabs(exact));
    worst = std::max(worst, error);
  }
  for (float f : {1.41421354f, 1.41421356f, 1.41421366f, 0.70710677f, 0.70710683f, 1.0f, FLT_MIN, FLT_MAX}) {
    EXPECT_NEAR(Log10OfPositive(f), std::log10(static_cast<double>(f)), 2.5e-7 * std::max(1.0, std::fabs(std::log10(static_cast<double>(f)))))
        << f;
  }
  EXPECT_LT(worst, 2.5e-7);
}

TEST(DecibelsTest, FloorAndValuesLeftToTheLibrary) {
  VecReal32 values(6);
  values[0] = 0.0f;
  values[1] = 1.0f;
  values[2] = 1e-20f;
  values[3] = -1.0f;
  values[4] = std::numeric_limits<float>::infinity();
  values[5] = std::numeric_limits<float>::quiet_NaN();
  VecReal32 out;
  ToDecibels(out, values, 10.0f);
  ASSERT_EQ(out.GetSize(), 6);
  EXPECT_NEAR(out[0], -400.0f, 1e-3f);
  EXPECT_EQ(values[0], kLogFloor);  // the floor is added to the values themselves
  EXPECT_NEAR(out[1], 0.0f, 1e-6f);
  EXPECT_NEAR(out[2], -200.0f, 1e-4f);
  EXPECT_TRUE(std::isnan(out[3]));
  EXPECT_TRUE(std::isinf(out[4]) && out[4] > 0);
  EXPECT_TRUE(std::isnan(out[5]));
  values[0] = 0.0f;
  ToDecibels(values, values, 20.0f);  // in place, through the library's path (values 3 to 5)
  EXPECT_NEAR(values[1], 0.0f, 1e-6f);
  EXPECT_NEAR(values[0], -800.0f, 1e-3f);
}

}  // namespace
}  // namespace Sorrel
