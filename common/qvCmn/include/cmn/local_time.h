#pragma once

// The local date and time of the machine, read and set through a replaceable
// wall clock, so tests never change the machine's clock.

#include <cstdint>

namespace cmn {

struct LocalDateTime {
  int32_t year = 0, month = 0, day = 0;                        // month 1..12, day 1..31
  int32_t hour = 0, minute = 0, second = 0, millisecond = 0;
  int32_t dayOfWeek = 0;                                       // 0 = Sunday
  bool operator==(const LocalDateTime&) const = default;
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual LocalDateTime Now() = 0;
  // Sets the machine's local time; false when the system refuses.
  virtual bool Set(const LocalDateTime& time) = 0;
};

// Replaces the wall clock for the whole process; nullptr restores the
// system's. The caller keeps the clock alive while it is installed.
void SetWallClock(WallClock* clock);

LocalDateTime LocalNow();

// Sets the local date and keeps the time (the day of week passed on is 0);
// false for a date that does not exist or when the system refuses.
bool SetLocalDate(int32_t year, int32_t month, int32_t day);

// Sets the local time with milliseconds 0 and keeps the date; false for an
// hour outside 0..23, a minute or second outside 0..59, or when the system
// refuses.
bool SetLocalTime(int32_t hour, int32_t minute, int32_t second);

}  // namespace cmn
