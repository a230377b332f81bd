#include "ipp/ippcore.h"

#include <gtest/gtest.h>

namespace {

TEST(IppCore, ClockAdvancesAndFrequencyIsStable) {
  Ipp64u a = ippCoreGetCpuClocks();
  Ipp64u b = ippCoreGetCpuClocks();
  EXPECT_GE(b, a);
  int first = 0, second = 0;
  ASSERT_EQ(ippGetCpuFreqMhz(&first), ippStsNoErr);
  ASSERT_EQ(ippGetCpuFreqMhz(&second), ippStsNoErr);
  EXPECT_GT(first, 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(ippGetCpuFreqMhz(nullptr), ippStsNullPtrErr);
}

}  // namespace
