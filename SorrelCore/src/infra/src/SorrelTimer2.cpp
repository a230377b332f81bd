#include "sorrel/SorrelTimer2.h"

#include "ipp/ippcore.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace Sorrel {

bool SorrelTimer2::m_bInitialized = false;
double SorrelTimer2::m_uSecMultFactor = 0.0;
float SorrelTimer2::m_CPUInMHz = 0.0f;

SorrelTimer2::SorrelTimer2() : m_start(0), m_last(0), m_elapsed(0) { InitTimer(); }

void SorrelTimer2::InitTimer() {
  static std::mutex calibration;
  std::lock_guard<std::mutex> lock(calibration);
  if (m_bInitialized) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point p0 = Clock::now();
  const std::int64_t t0 = rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Clock::time_point p1 = Clock::now();
  const std::int64_t t1 = rdtsc();
  const double seconds = std::chrono::duration<double>(p1 - p0).count();
  const double ticksPerSecond = static_cast<double>(t1 - t0) / seconds;
  m_CPUInMHz = static_cast<float>(ticksPerSecond * 1e-6);
  m_uSecMultFactor = 1e6 / ticksPerSecond;
  m_bInitialized = true;
}

void SorrelTimer2::Start() { m_start = rdtsc(); }

void SorrelTimer2::Split() {
  m_last = rdtsc();
  m_elapsed += m_last - m_start;
}

void SorrelTimer2::Stop() {
  m_last = rdtsc();
  m_elapsed = m_last - m_start;
}

double SorrelTimer2::GetUsec() const { return static_cast<double>(m_elapsed) * m_uSecMultFactor; }

float SorrelTimer2::GetCPUFreq() { return m_CPUInMHz; }

std::int64_t SorrelTimer2::rdtsc() { return static_cast<std::int64_t>(ippCoreGetCpuClocks()); }

}  // namespace Sorrel
