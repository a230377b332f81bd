#include "sorrel/SorrelTimer.h"
#include "sorrel/SorrelTimer2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace Sorrel {
namespace {

TEST(SorrelTimer, ReadingCostIsSubtracted) {
  SorrelTimer timer;
  ASSERT_GT(timer.GetCPUFreq(), 0.0f);
  // Nothing happens between the readings: a few hundred cycles at most. A
  // thread preempted between two readings sees a long span, so the shortest
  // of several tries is the one that shows the reading cost.
  std::uint64_t cycles = UINT64_MAX;
  for (int attempt = 0; attempt < 20; ++attempt) {
    timer.StartTimer();
    cycles = std::min(cycles, timer.GetElapsedTimeInCycle());
  }
  EXPECT_LT(cycles, 5000u);
  EXPECT_FLOAT_EQ(timer.ConvertTimeToUs(static_cast<std::uint64_t>(timer.GetCPUFreq()) * 250), 250.0f);
}

TEST(SorrelTimer2, SplitsAddOverlappingSpansFromTheStart) {
  SorrelTimer2 timer;
  ASSERT_TRUE(SorrelTimer2::m_bInitialized);
  ASSERT_GT(SorrelTimer2::GetCPUFreq(), 0.0f);
  // Counter readings r0..r4 bracket the timer's own readings; a busy span
  // of a million ticks makes one span clearly shorter than the sum of two.
  const std::int64_t r0 = SorrelTimer2::rdtsc();
  timer.Start();
  const std::int64_t r1 = SorrelTimer2::rdtsc();
  std::int64_t busy = r1;
  while (busy < r1 + 1000000) busy = SorrelTimer2::rdtsc();
  timer.Split();
  const std::int64_t r2 = SorrelTimer2::rdtsc();
  timer.Split();
  const std::int64_t r3 = SorrelTimer2::rdtsc();
  const double ticks = timer.GetUsec() / SorrelTimer2::m_uSecMultFactor;
  EXPECT_GE(ticks, static_cast<double>((busy - r1) + (r2 - r1)) - 1.0);
  EXPECT_LE(ticks, static_cast<double>((r2 - r0) + (r3 - r0)) + 1.0);
  timer.Stop();
  const std::int64_t r4 = SorrelTimer2::rdtsc();
  const double stopped = timer.GetUsec() / SorrelTimer2::m_uSecMultFactor;
  EXPECT_GE(stopped, static_cast<double>(r3 - r1) - 1.0);
  EXPECT_LE(stopped, static_cast<double>(r4 - r0) + 1.0);
  EXPECT_NEAR(SorrelTimer2::m_uSecMultFactor * SorrelTimer2::GetCPUFreq(), 1.0, 1e-6);
}

}  // namespace
}  // namespace Sorrel
