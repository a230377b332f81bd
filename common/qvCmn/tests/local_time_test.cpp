#include "cmn/local_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace {

// Stands in for the machine's clock: remembers what was set.
class FakeWallClock : public cmn::WallClock {
 public:
  cmn::LocalDateTime now{2024, 2, 10, 13, 45, 30, 250, 6};
  std::vector<cmn::LocalDateTime> sets;
  bool refuse = false;

  cmn::LocalDateTime Now() override { return now; }
  bool Set(const cmn::LocalDateTime& t) override {
    if (refuse) return false;
    sets.push_back(t);
    now = t;
    return true;
  }
};

class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { cmn::SetWallClock(&clock); }
  void TearDown() override { cmn::SetWallClock(nullptr); }
  FakeWallClock clock;
};

TEST_F(LocalTimeTest, SetDateKeepsTheTimeAndSetTimeTheDate) {
  ASSERT_TRUE(cmn::SetLocalDate(2025, 12, 31));
  ASSERT_TRUE(cmn::SetLocalTime(7, 8, 9));
  ASSERT_EQ(clock.sets.size(), 2u);
  // The date with the time as it was and day of week 0; then the time with
  // milliseconds 0 and the date as it was.
  EXPECT_EQ(clock.sets[0], (cmn::LocalDateTime{2025, 12, 31, 13, 45, 30, 250, 0}));
  EXPECT_EQ(clock.sets[1], (cmn::LocalDateTime{2025, 12, 31, 7, 8, 9, 0, 0}));
}

TEST_F(LocalTimeTest, ImpossibleValuesAreRefusedWithoutTouchingTheClock) {
  struct Date {
    int32_t y, m, d;
  };
  for (const Date& d : {Date{2023, 2, 29}, Date{2024, 13, 1}, Date{2024, 0, 1}, Date{2024, 4, 31},
                        Date{2024, 1, 0}, Date{1600, 1, 1}, Date{30828, 1, 1}}) {
    EXPECT_FALSE(cmn::SetLocalDate(d.y, d.m, d.d)) << d.y << "-" << d.m << "-" << d.d;
  }
  EXPECT_TRUE(cmn::SetLocalDate(2024, 2, 29));
  EXPECT_TRUE(cmn::SetLocalDate(2000, 2, 29));
  EXPECT_FALSE(cmn::SetLocalDate(1900, 2, 29));
  struct Time {
    int32_t h, m, s;
  };
  for (const Time& t : {Time{24, 0, 0}, Time{-1, 0, 0}, Time{0, 60, 0}, Time{0, 0, 60}}) {
    EXPECT_FALSE(cmn::SetLocalTime(t.h, t.m, t.s)) << t.h << ":" << t.m << ":" << t.s;
  }
  EXPECT_EQ(clock.sets.size(), 2u);
}

TEST_F(LocalTimeTest, RefusalOfTheSystemIsReported) {
  clock.refuse = true;
  EXPECT_FALSE(cmn::SetLocalDate(2025, 1, 1));
  EXPECT_FALSE(cmn::SetLocalTime(1, 2, 3));
}

TEST(SystemWallClock, ReadsTheLocalTime) {
  // Read again when a second boundary fell between the readings. The
  // bracketing reads use the clock LocalNow reads: time() may come from a
  // coarser clock that turns the second up to a tick later.
  auto seconds = [] {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec;
  };
  time_t before, after;
  cmn::LocalDateTime now;
  do {
    before = seconds();
    now = cmn::LocalNow();
    after = seconds();
  } while (before != after);
  tm local{};
  localtime_r(&before, &local);
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.month, local.tm_mon + 1);
  EXPECT_EQ(now.day, local.tm_mday);
  EXPECT_EQ(now.hour, local.tm_hour);
  EXPECT_EQ(now.minute, local.tm_min);
  EXPECT_EQ(now.second, local.tm_sec);
}

}  // namespace
