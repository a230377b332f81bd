#pragma once

#include "sorrel/SorrelApi.h"

#include <cstdint>

namespace Sorrel {

// A stopwatch on the processor's time-stamp counter, calibrated once per
// process against the monotonic clock (the first construction takes 200 ms).
class SORREL_API SorrelTimer2 {
 public:
  SorrelTimer2();

  static void InitTimer();
  void Start();
  void Split();  // adds the span since Start to the elapsed ticks
  void Stop();   // elapsed ticks = span since Start
  double GetUsec() const;
  static float GetCPUFreq();  // ticks per microsecond
  static std::int64_t rdtsc();

  static bool m_bInitialized;
  static double m_uSecMultFactor;  // microseconds per tick
  static float m_CPUInMHz;         // ticks per microsecond

 private:
  std::int64_t m_start;
  std::int64_t m_last;
  std::int64_t m_elapsed;
};

}  // namespace Sorrel
