#pragma once

#include <cstdint>
#include <functional>

#include "win/clock.h"

namespace wintest {

// A clock that only moves when told to; Sleep moves it, then calls onSleep
// (when set) with the new time, so a test can make things happen at a time.
class ManualClock final : public win::Clock {
 public:
  explicit ManualClock(uint64_t start = 0) : now(start) {}
  uint64_t Milliseconds() override { return now; }
  void SleepMilliseconds(win::DWORD milliseconds) override {
    now += milliseconds;
    if (onSleep) onSleep(now);
  }
  uint64_t now;
  std::function<void(uint64_t)> onSleep;
};

// Installs a clock for one scope and puts the system clock back.
class ScopedClock {
 public:
  explicit ScopedClock(win::Clock* clock) { win::SetClock(clock); }
  ~ScopedClock() { win::SetClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace wintest
