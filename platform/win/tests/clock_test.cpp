#include "win/clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "manual_clock.h"

namespace {

using wintest::ManualClock;

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override { win::SetClock(nullptr); }
};

TEST_F(ClockTest, ReplacedClockDrivesTimeAndSleep) {
  ManualClock clock(1000);
  win::SetClock(&clock);
  EXPECT_EQ(win::timeGetTime(), 1000u);
  win::Sleep(250);
  EXPECT_EQ(clock.now, 1250u);
  EXPECT_EQ(win::timeGetTime(), 1250u);
}

TEST_F(ClockTest, WrapsAroundAfterThirtyTwoBits) {
  ManualClock clock((uint64_t{1} << 32) - 3);
  win::SetClock(&clock);
  win::DWORD before = win::timeGetTime();
  EXPECT_EQ(before, 0xFFFFFFFDu);
  win::Sleep(10);
  win::DWORD after = win::timeGetTime();
  EXPECT_EQ(after, 7u);
  // Differences in unsigned 32-bit arithmetic stay right across the wrap.
  EXPECT_EQ(after - before, 10u);
}

TEST_F(ClockTest, SystemClockFollowsMonotonicTime) {
  using namespace std::chrono;
  auto ms = [] {
    return static_cast<win::DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
  win::DWORD before = ms();
  win::DWORD now = win::timeGetTime();
  win::DWORD after = ms();
  EXPECT_LE(now - before, after - before);
}

}  // namespace
