#pragma once

#include <cstdint>

#include "win/export.h"
#include "win/types.h"

namespace win {

// The source of time behind timeGetTime, Sleep and the time-outs of every
// wait of this layer (events, mutexes, processes, GetMessage, pipe clients).
// Tests install their own to let time pass without waiting: a bounded wait
// then checks its condition and lets the clock's own Sleep pass the time, in
// slices, until it is met or the time is up. Waits without a limit are
// unaffected.
class WIN_API Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since some fixed point; never goes backwards.
  virtual uint64_t Milliseconds() = 0;
  // Returns after at least this many milliseconds of this clock.
  virtual void SleepMilliseconds(DWORD milliseconds) = 0;
};

// Replaces the clock for the whole process; nullptr restores the system clock.
// The caller keeps the clock alive while it is installed.
WIN_API void SetClock(Clock* clock);

// The millisecond clock, wrapping around after 2^32 ms like the multimedia timer.
WIN_API DWORD timeGetTime();

// Suspends the calling thread for that many milliseconds (0 only yields).
WIN_API void Sleep(DWORD milliseconds);

}  // namespace win
