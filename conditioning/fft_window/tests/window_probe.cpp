// A test library with one window cache of the pulse module's size limit, for
// the tests that compare the windows with SciPy through ctypes.

#include "conditioning/fft_window.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
FspWindowCache cache(16384);
}

PROBE_EXPORT int32_t probeWindowBuild(int32_t code, double parameter, double* w, int32_t N, int32_t n, double* mean,
                                      double* enbw) {
  return cache.Build(code, parameter, w, N, n, mean, enbw);
}
PROBE_EXPORT int64_t probeWindowsComputed() { return cache.computedCount(); }
PROBE_EXPORT int32_t probeFindWindow(const char* name) {
  const FftWindowEntry* row = fspFindFftWindow(kFftWindowEntries, name);
  return row ? row->code : -1;
}
