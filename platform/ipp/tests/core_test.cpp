#include "ipp/ippcore.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(IppCore, ClockAdvancesAtTheReportedRate) {
  int mhz = 0;
  ASSERT_EQ(ippGetCpuFreqMhz(&mhz), ippStsNoErr);
  ASSERT_GT(mhz, 0);
  EXPECT_EQ(ippGetCpuFreqMhz(nullptr), ippStsNullPtrErr);

  // Counter ticks over about 20 ms of the monotonic clock (busy, no sleep);
  // the rate agrees with the reported one within a wide bound, since a
  // preempted thread lengthens both readings' interval alike.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  const Ipp64u c0 = ippCoreGetCpuClocks();
  Clock::time_point t1 = t0;
  while (t1 - t0 < std::chrono::milliseconds(20)) t1 = Clock::now();
  const Ipp64u c1 = ippCoreGetCpuClocks();
  ASSERT_GT(c1, c0);
  const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
  const double measured = static_cast<double>(c1 - c0) / us;
  EXPECT_GT(measured, 0.5 * mhz);
  EXPECT_LT(measured, 2.0 * mhz);
}

}  // namespace
