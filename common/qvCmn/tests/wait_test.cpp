#include "cmn/wait.h"

#include <gtest/gtest.h>

#include "win/clock.h"

namespace {

// A clock that advances one millisecond each time it is read, starting at a
// chosen value (near the 32-bit wrap to test it).
class SteppingClock : public win::Clock {
 public:
  explicit SteppingClock(uint64_t start) : now_(start) {}
  uint64_t Milliseconds() override {
    ++reads_;
    return now_++;
  }
  void SleepMilliseconds(win::DWORD ms) override { now_ += ms; }
  int reads() const { return reads_; }

 private:
  uint64_t now_;
  int reads_ = 0;
};

class WaitTest : public ::testing::Test {
 protected:
  void TearDown() override { win::SetClock(nullptr); }
};

TEST_F(WaitTest, ReturnsAtOnceForZeroAndNegative) {
  SteppingClock clock(1000);
  win::SetClock(&clock);
  cmn::WaitMilliSecond(0);
  cmn::WaitMilliSecond(-5);
  EXPECT_EQ(clock.reads(), 0);
}

TEST_F(WaitTest, PollsUntilMoreThanTheTimeHasPassed) {
  SteppingClock clock(1000);
  win::SetClock(&clock);
  cmn::WaitMilliSecond(10);
  // Start read at 1000, then 1001 .. 1011: the last read is 11 ms later.
  EXPECT_EQ(clock.reads(), 12);
}

TEST_F(WaitTest, SurvivesTheClockWrap) {
  SteppingClock clock(0xFFFFFFFFull - 3);
  win::SetClock(&clock);
  cmn::WaitMilliSecond(10);
  // At the wrap the start moves to the small value: 4 reads before it, then 12.
  EXPECT_EQ(clock.reads(), 4 + 12);
}

}  // namespace
