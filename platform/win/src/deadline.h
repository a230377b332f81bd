#pragma once

// The end of a bounded wait, measured on the replaceable clock (win/clock.h),
// so that a test with a stand-in clock sees a time-out pass without waiting.

#include <cstdint>
#include <ctime>

#include "win/types.h"

namespace win {
class Clock;
}

namespace win::detail {

class Deadline {
 public:
  // That many milliseconds from now on the installed clock; INFINITE gives
  // no limit.
  static Deadline After(DWORD milliseconds);

  bool Unlimited() const { return unlimited_; }

  // True once the time is up, and also when the clock has been replaced since
  // the wait began (its times no longer compare).
  bool Passed() const;

  // Milliseconds left on the clock, rounded up and at most INT_MAX; 0 once
  // passed, -1 for no limit.
  int RemainingMs() const;

  // True when a blocking kernel call can keep this deadline: there is no
  // limit, or the system clock runs. Otherwise a waiter checks its condition
  // without blocking and calls PassSlice between checks.
  bool KernelTimed() const;

  // For a limited, kernel-timed deadline: the absolute CLOCK_MONOTONIC time
  // to block until.
  timespec MonotonicTime() const;

  // Under a stand-in clock: lets a slice of its time pass through its Sleep.
  void PassSlice() const;

 private:
  bool unlimited_ = true;
  const Clock* clock_ = nullptr;
  uint64_t atMs_ = 0;
};

}  // namespace win::detail
