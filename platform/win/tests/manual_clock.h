#pragma once

// A stand-in for the replaceable clock that moves only when slept on or told.

#include <cstdint>
#include <functional>

#include "win/clock.h"

namespace wintest {

class ManualClock : public win::Clock {
 public:
  explicit ManualClock(uint64_t start) : now(start) {}
  uint64_t Milliseconds() override { return now; }
  void SleepMilliseconds(win::DWORD milliseconds) override {
    now += milliseconds;
    ++sleeps;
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

 private:
  uint64_t alarmAt = 0;
  std::function<void()> alarm;
};

// Installs the clock for the scope and restores the system clock after.
class ScopedClock {
 public:
  explicit ScopedClock(win::Clock& clock) { win::SetClock(&clock); }
  ~ScopedClock() { win::SetClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace wintest
