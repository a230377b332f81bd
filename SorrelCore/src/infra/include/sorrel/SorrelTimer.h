#pragma once

#include "sorrel/SorrelApi.h"

#include <cstdint>

namespace Sorrel {

class UnitTestRecorder;

// Measures processing steps in processor cycles and microseconds on the
// platform's cycle counter, net of the cost of one clock reading.
class SORREL_API SorrelTimer {
 public:
  SorrelTimer();
  virtual ~SorrelTimer() = default;

  int StartTimer();  // returns the low 32 bits of the reading
  float GetElapsedTimeInUs();
  std::uint64_t GetElapsedTimeInCycle();
  float ConvertTimeToUs(std::uint64_t cycles) const;
  float GetCPUFreq() const;  // whole MHz

  // Times 100 forward transforms of 1024 complex points and records the
  // cycles and microseconds per transform (always passed).
  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  std::uint64_t MeasOverhead();

  std::uint64_t m_overhead;
  std::uint64_t m_start;
  std::uint64_t m_stop;
  std::int64_t m_cpuMHz;
};

}  // namespace Sorrel
