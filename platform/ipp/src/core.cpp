#include "ipp/ippcore.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

Ipp64u ippCoreGetCpuClocks() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return static_cast<Ipp64u>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
#endif
}

IppStatus ippGetCpuFreqMhz(int* pMhz) {
  if (!pMhz) return ippStsNullPtrErr;
  // The counter rate is fixed for the life of the process: measure it once,
  // against the monotonic clock over a short interval.
  static std::once_flag measured;
  static int mhz = 0;
  std::call_once(measured, [] {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    const Ipp64u c0 = ippCoreGetCpuClocks();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Ipp64u c1 = ippCoreGetCpuClocks();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    mhz = static_cast<int>(std::lround(static_cast<double>(c1 - c0) / us));
    if (mhz < 1) mhz = 1;
  });
  *pMhz = mhz;
  return ippStsNoErr;
}
