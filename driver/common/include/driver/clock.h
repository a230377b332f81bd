#pragma once

#include <cstdint>

namespace driver {

// The millisecond clock and sleep that every wait of the drivers uses. The
// clock is a 32-bit tick count that wraps; tests hand in a clock they advance.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

// A bound on a wait, measured on the clock from its creation. A reading below
// the start (the clock wrapped) becomes the new start.
class Deadline {
 public:
  // Expires once more than limitMs milliseconds have passed.
  Deadline(Clock& clock, uint32_t limitMs) : clock_(clock), start_(clock.NowMs()), limitMs_(limitMs) {}

  // Expires once more than n whole seconds have passed (elapsed ms div 1000 > n).
  static Deadline WholeSeconds(Clock& clock, uint32_t n) { return Deadline(clock, n * 1000 + 999); }

  bool Expired() {
    const uint32_t now = clock_.NowMs();
    if (now < start_) start_ = now;
    return now - start_ > limitMs_;
  }

 private:
  Clock& clock_;
  uint32_t start_;
  uint32_t limitMs_;
};

}  // namespace driver
