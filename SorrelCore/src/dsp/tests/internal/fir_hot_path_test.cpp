// Repeated filtering of records of one length allocates nothing.

#include "ipp/testing.h"
#include "sorrel/DecimationFilter.h"
#include "sorrel/FIRFilter.h"
#include "sorrel/SFIRFilter.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

namespace Sorrel {
namespace {

class FilterNoAllocation : public testing::Test {
 protected:
  void TearDown() override { ipp_testing::FailAllocations(false); }
};

template <typename Call>
void ExpectSecondCallAllocatesNothing(Call call) {
  call();  // sizes the scratch and the outputs
  ipp_testing::FailAllocations(true);
  EXPECT_NO_THROW(call());
  ipp_testing::FailAllocations(false);
}

TEST_F(FilterNoAllocation, FIRFilterEveryFormAndInPlace) {
  FIRFilter engine;
  VecReal32 taps(101), x(4096), y, same(4096);
  VecCplx32 ctaps(101), z(4096), zy;
  VecReal64 taps64(101);
  VecCplx64 w(4096), wy;
  taps.SetZero();
  ctaps.SetZero();
  taps64.SetZero();
  x.SetZero();
  z.SetZero();
  w.SetZero();
  same.SetZero();
  ExpectSecondCallAllocatesNothing([&] {
    engine.Apply(y, taps, x, true);
    engine.Apply(zy, taps, z, true);
    engine.Apply(zy, ctaps, z, false);
    engine.Apply(wy, taps64, w, true);
  });
  // In place: the output's block must hold the whole convolution, so the
  // record is kept in a vector of that capacity.
  VecReal32 record(4096 + 100);
  record.SetZero();
  record.Resize(4096);
  ExpectSecondCallAllocatesNothing([&] { engine.Apply(record, taps, record, true); });
}

TEST_F(FilterNoAllocation, StreamingAndDecimationFilters) {
  VecReal32 taps(27), x(4096), y;
  VecCplx32 z(4096), zy;
  taps.SetZero();
  taps[13] = 1;
  x.SetZero();
  z.SetZero();
  SFIRFilter stream(taps);
  DecimationFilter decimate(3, taps);
  ExpectSecondCallAllocatesNothing([&] {
    stream.Apply(y, x, true);
    stream.Apply(zy, z, false);
    stream.Apply(x, false);
    decimate.Apply(y, x);
    decimate.Apply(zy, z);
  });
}

}  // namespace
}  // namespace Sorrel
