// Repeated interpolation with tables and queries of one length allocates
// nothing; a work vector that cannot be had gives 8000.

#include "ipp/testing.h"
#include "sorrel/InterpolationFactory.h"
#include "sorrel/Spline.h"

#include <gtest/gtest.h>

#include <memory>

namespace Sorrel {
namespace {

class InterpolationNoAllocation : public testing::Test {
 protected:
  void TearDown() override { ipp_testing::FailAllocations(false); }
};

TEST_F(InterpolationNoAllocation, SecondCallOfEveryFormAllocatesNothing) {
  VecReal64 x(64), y(64), xi(500), yi;
  VecReal32 x32(64), y32(64), xi32(500), yi32, table;
  for (int k = 0; k < 64; ++k) x[k] = x32[k] = float(k), y[k] = y32[k] = float(k % 5);
  for (int k = 0; k < 500; ++k) xi[k] = xi32[k] = float(-2 + 0.14 * k);
  for (int type = 0; type <= 3; ++type) {
    InterpolationFactory factory;
    std::unique_ptr<Interpolation> f(factory.MakeInterpolation(static_cast<InterpolationType>(type)));
    auto call = [&] {
      double one = 0;
      float one32 = 0;
      return f->Interpolate(yi, x, y, xi) | f->Interpolate(yi32, x32, y32, xi32) | f->Interpolate(one, x, y, 3.3) |
             f->Interpolate(one32, x32, y32, 3.3f);
    };
    ASSERT_EQ(call(), SORREL_NO_ERROR) << type;
    ipp_testing::FailAllocations(true);
    EXPECT_EQ(call(), SORREL_NO_ERROR) << type;
    ipp_testing::FailAllocations(false);
  }
  Spline spline;
  ASSERT_TRUE(spline.MakeSplineTable(table, y32, x32));
  ASSERT_TRUE(spline.Interpolate(yi32, xi32, y32, x32, table));
  ipp_testing::FailAllocations(true);
  EXPECT_TRUE(spline.MakeSplineTable(table, y32, x32));
  EXPECT_TRUE(spline.Interpolate(yi32, xi32, y32, x32, table));
}

TEST_F(InterpolationNoAllocation, WorkStorageThatCannotBeHadGives8000) {
  VecReal64 x(8), y(8), xi(4), yi(4);
  VecReal32 x32(8), y32(8), table;
  for (int k = 0; k < 8; ++k) x[k] = x32[k] = float(k), y[k] = y32[k] = float(k * k);
  for (int k = 0; k < 4; ++k) xi[k] = k + 0.5;
  for (int type = 0; type <= 3; ++type) {
    InterpolationFactory factory;
    std::unique_ptr<Interpolation> f(factory.MakeInterpolation(static_cast<InterpolationType>(type)));
    ipp_testing::FailAllocations(true);
    EXPECT_EQ(f->Interpolate(yi, x, y, xi), SORREL_MEMORY_ALLOCATION_ERROR) << type;
    ipp_testing::FailAllocations(false);
  }
  Spline spline;
  ipp_testing::FailAllocations(true);
  EXPECT_FALSE(spline.MakeSplineTable(table, y32, x32));
}

}  // namespace
}  // namespace Sorrel
