/*
 * Turns a relative time-out into a fixed end on the installed clock and answers how much of it is
 * left. A waiter either hands the end to the kernel or, under another clock, loops over its own
 * check and PassSlice.
 */
#include "deadline.h"

#include <algorithm>
#include <climits>

#include "clock_source.h"

namespace win::detail {
namespace {

// How much stand-in time one check of a waiter lets pass at most.
constexpr uint64_t kSliceMs = 10;

}  // namespace

Deadline Deadline::After(DWORD milliseconds) {
  Deadline d;
  if (milliseconds == INFINITE) return d;
  Clock& clock = CurrentClock();
  d.unlimited_ = false;
  d.clock_ = &clock;
  // The sum is 64-bit, so it does not wrap as a DWORD time would.
  d.atMs_ = clock.Milliseconds() + milliseconds;
  return d;
}

bool Deadline::Passed() const {
  if (unlimited_) return false;
  Clock& clock = CurrentClock();
  return &clock != clock_ || clock.Milliseconds() >= atMs_;
}

int Deadline::RemainingMs() const {
  if (unlimited_) return -1;
  Clock& clock = CurrentClock();
  if (&clock != clock_) return 0;
  uint64_t now = clock.Milliseconds();
  if (now >= atMs_) return 0;
  return static_cast<int>(std::min<uint64_t>(atMs_ - now, INT_MAX));
}

bool Deadline::KernelTimed() const { return unlimited_ || IsSystemClock(CurrentClock()); }

timespec Deadline::MonotonicTime() const {
  int remaining = std::max(RemainingMs(), 0);
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  at.tv_sec += remaining / 1000;
  at.tv_nsec += static_cast<long>(remaining % 1000) * 1000000L;
  // Carries into the seconds: 1500 ms added to 0.7 s of nanoseconds gives 1 s and 1200000000 ns,
  // stored as 2 s and 200000000 ns.
  if (at.tv_nsec >= 1000000000L) {
    at.tv_sec += 1;
    at.tv_nsec -= 1000000000L;
  }
  return at;
}

void Deadline::PassSlice() const {
  int remaining = RemainingMs();
  if (remaining <= 0) return;
  // With 25 ms left, a clock that advances exactly passes 10, 10 and then 5 ms.
  CurrentClock().SleepMilliseconds(static_cast<DWORD>(std::min<uint64_t>(remaining, kSliceMs)));
}

}  // namespace win::detail
