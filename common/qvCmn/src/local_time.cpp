/*
 * Reads and sets the local date and time through an exchangeable WallClock, the system's realtime
 * clock by default. SetLocalDate and SetLocalTime check their arguments before touching the clock;
 * setChanged then reads the current time, overwrites the fields concerned and sets the whole
 * record, so the other fields keep the values just read.
 */
#include "cmn/local_time.h"

#include <atomic>
#include <ctime>

namespace cmn {
namespace {

// The years the system's date and time records can hold.
constexpr int32_t kFirstYear = 1601;
constexpr int32_t kLastYear = 30827;

class SystemWallClock final : public WallClock {
 public:
  LocalDateTime Now() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    LocalDateTime t;
    // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 1 is February 2024.
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.millisecond = int32_t(now.tv_nsec / 1000000);
    t.dayOfWeek = local.tm_wday;
    return t;
  }

  bool Set(const LocalDateTime& t) override {
    tm local{};
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    // Lets mktime find out whether daylight saving time applies on the new date.
    local.tm_isdst = -1;
    const time_t seconds = mktime(&local);
    if (seconds == time_t(-1)) return false;
    const timespec when{seconds, long(t.millisecond) * 1000000L};
    // Fails without the right to set the system's clock, and the caller gets false.
    return clock_settime(CLOCK_REALTIME, &when) == 0;
  }
};

SystemWallClock systemWallClock;
std::atomic<WallClock*> currentWallClock{&systemWallClock};

bool isLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool dateExists(int32_t year, int32_t month, int32_t day) {
  static constexpr int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes the table. February 2024 has 28 + 1 days; 1900 is
  // divisible by 100 but not by 400, so it keeps 28.
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1) return false;
  const int32_t days = kDaysInMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
  return day <= days;
}

}  // namespace

void SetWallClock(WallClock* clock) {
  // Null brings the system clock back. The clock is not owned here and must outlive its use.
  currentWallClock.store(clock ? clock : &systemWallClock);
}

LocalDateTime LocalNow() { return currentWallClock.load()->Now(); }

namespace {

// Reads the clock, changes some fields and sets the result.
template <class Change>
bool setChanged(Change change) {
  // Loaded once, so that reading and setting go to the same clock even if SetWallClock runs in
  // between.
  WallClock* clock = currentWallClock.load();
  LocalDateTime t = clock->Now();
  change(t);
  return clock->Set(t);
}

}  // namespace

bool SetLocalDate(int32_t year, int32_t month, int32_t day) {
  if (!dateExists(year, month, day)) return false;
  return setChanged([&](LocalDateTime& t) {
    t.year = year;
    t.month = month;
    t.day = day;
    // Not worked out for the new date; SystemWallClock::Set does not read it.
    t.dayOfWeek = 0;
  });
}

bool SetLocalTime(int32_t hour, int32_t minute, int32_t second) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  return setChanged([&](LocalDateTime& t) {
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.millisecond = 0;
  });
}

}  // namespace cmn
