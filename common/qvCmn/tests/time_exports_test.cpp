// GetDate and GetTime hand the caller the fields of the local time in the
// order their names promise, read through a stand-in wall clock.

#include <gtest/gtest.h>

#include <cstdint>

#include "cmn/local_time.h"

extern "C" {
void GetTime(int32_t* hour, int32_t* minute, int32_t* second);
void GetDate(int32_t* year, int32_t* month, int32_t* day);
}

namespace time_exports_test {

// Every field of the time is different, so a field put in another's place
// shows.
class FixedWallClock : public cmn::WallClock {
 public:
  cmn::LocalDateTime now{2031, 11, 27, 23, 58, 59, 999, 4};
  cmn::LocalDateTime Now() override { return now; }
  bool Set(const cmn::LocalDateTime&) override { return false; }
};

class TimeExports : public ::testing::Test {
 protected:
  void SetUp() override { cmn::SetWallClock(&clock); }
  void TearDown() override { cmn::SetWallClock(nullptr); }
  FixedWallClock clock;
};

TEST_F(TimeExports, DateAndTimeAreTheClocksFieldsInOrder) {
  int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
  GetDate(&year, &month, &day);
  GetTime(&hour, &minute, &second);
  EXPECT_EQ(year, clock.now.year);
  EXPECT_EQ(month, clock.now.month);
  EXPECT_EQ(day, clock.now.day);
  EXPECT_EQ(hour, clock.now.hour);
  EXPECT_EQ(minute, clock.now.minute);
  EXPECT_EQ(second, clock.now.second);

  // The next reading follows the clock.
  clock.now = cmn::LocalDateTime{2032, 1, 1, 0, 0, 0, 0, 4};
  GetDate(&year, &month, &day);
  GetTime(&hour, &minute, &second);
  EXPECT_EQ(year * 10000 + month * 100 + day, 20320101);
  EXPECT_EQ(hour * 10000 + minute * 100 + second, 0);
}

TEST_F(TimeExports, NullTargetsAreSkipped) {
  int32_t month = -1;
  GetDate(nullptr, &month, nullptr);
  GetTime(nullptr, nullptr, nullptr);
  EXPECT_EQ(month, clock.now.month);
}

}  // namespace time_exports_test
