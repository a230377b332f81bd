#include "sorrel/SorrelTimer.h"

#include "sorrel/FT.h"
#include "sorrel/UnitTestRecorder.h"

#include "ipp/ippcore.h"

#include <cstdio>
#include <random>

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

bool SorrelTimer::UnitTest(UnitTestRecorder& recorder) {
  const int n = 1024, count = 100;
  std::minstd_rand gen(1024);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  VecReal32 re(n), im(n);
  for (int i = 0; i < n; ++i) {
    re[i] = uniform(gen);
    im[i] = uniform(gen);
  }
  VecCplx32 block(re, im), spectrum;
  FT ft;
  ft.Forward(spectrum, block);  // plans outside the timing
  SorrelTimer timer;
  timer.StartTimer();
  for (int i = 0; i < count; ++i) ft.Forward(spectrum, block);
  const std::uint64_t cycles = timer.GetElapsedTimeInCycle() / count;
  char text[96];
  std::snprintf(text, sizeof text, "%dK FFT %d cycles or %.3f in us", 1, static_cast<int>(cycles),
                static_cast<double>(timer.ConvertTimeToUs(cycles)));
  recorder.AddTestRecord("SorrelTimer", UnitTestRecorder::KeepText(text), true);
  return true;
}

}  // namespace Sorrel
