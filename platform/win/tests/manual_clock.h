#pragma once

// A stand-in for the replaceable clock that moves only when slept on or told.

#include <cstdint>
#include <functional>

#include "win/clock.h"

namespace wintest {

// Sleep moves the clock, then calls onSleep (when set) with the new time and
// rings an alarm whose time has come, so a test can make things happen at a
// chosen time.
class ManualClock final : public win::Clock {
 public:
  explicit ManualClock(uint64_t start = 0) : now(start) {}
  uint64_t Milliseconds() override { return now; }
  void SleepMilliseconds(win::DWORD milliseconds) override {
    now += milliseconds;
    ++sleeps;
    if (onSleep) onSleep(now);
    if (alarm && now >= alarmAt) {
      auto ring = std::move(alarm);
      alarm = nullptr;
      ring();
    }
  }
  // Runs the action once the clock has been slept past the time.
  void SetAlarm(uint64_t at, std::function<void()> action) {
    alarmAt = at;
    alarm = std::move(action);
  }

  uint64_t now;
  int sleeps = 0;
  std::function<void(uint64_t)> onSleep;

 private:
  uint64_t alarmAt = 0;
  std::function<void()> alarm;
};

// Installs a clock for one scope and puts the system clock back.
class ScopedClock {
 public:
  explicit ScopedClock(win::Clock* clock) { win::SetClock(clock); }
  explicit ScopedClock(win::Clock& clock) : ScopedClock(&clock) {}
  ~ScopedClock() { win::SetClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace wintest
