#include "sorrel/SorrelTimer.h"

#include "ipp/ippcore.h"

namespace Sorrel {

SorrelTimer::SorrelTimer() : m_overhead(0), m_start(0), m_stop(0), m_cpuMHz(0) {
  m_overhead = MeasOverhead();
  m_cpuMHz = static_cast<std::int64_t>(GetCPUFreq());
}

int SorrelTimer::StartTimer() {
  m_start = ippCoreGetCpuClocks();
  return static_cast<int>(static_cast<std::uint32_t>(m_start));
}

std::uint64_t SorrelTimer::GetElapsedTimeInCycle() {
  m_stop = ippCoreGetCpuClocks();
  const std::uint64_t span = m_stop - m_start;
  // A span shorter than the average reading cost is no time at all.
  return span > m_overhead ? span - m_overhead : 0;
}

float SorrelTimer::GetElapsedTimeInUs() { return ConvertTimeToUs(GetElapsedTimeInCycle()); }

float SorrelTimer::ConvertTimeToUs(std::uint64_t cycles) const {
  return static_cast<float>(static_cast<double>(cycles) / static_cast<double>(m_cpuMHz));
}

float SorrelTimer::GetCPUFreq() const {
  int mhz = 0;
  ippGetCpuFreqMhz(&mhz);
  return static_cast<float>(mhz);
}

std::uint64_t SorrelTimer::MeasOverhead() {
  // The low words are differenced as signed 32-bit values, so a wrap of the
  // low word between the two readings still gives the small difference.
  std::uint64_t total = 0;
  for (int i = 0; i < 10; ++i) {
    const int first = StartTimer();
    const int second = StartTimer();
    total += static_cast<std::uint32_t>(second) - static_cast<std::uint32_t>(first);
  }
  return total / 10;
}

}  // namespace Sorrel
