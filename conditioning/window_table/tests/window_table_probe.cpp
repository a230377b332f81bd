// A test library over the header-only window table, for the tests that
// compare its rows and layouts with SciPy through ctypes.

#include <cstdint>
#include <iterator>
#include <numbers>

#include "conditioning/window_table.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

PROBE_EXPORT int32_t probeCosineSumCount() { return int32_t(std::size(kFspCosineSums)); }

PROBE_EXPORT const char* probeCosineSumName(int32_t row) { return kFspCosineSums[row]->name; }

// The periodic window centred on point n/2.
PROBE_EXPORT void probeCentredWindow(int32_t row, int32_t n, double* w) {
  fspCentredCosineWindow(*kFspCosineSums[row], w, n);
}

// The symmetric window of n >= 2 points laid out from its first point, in
// extended precision: t = 2 pi k / (n - 1).
PROBE_EXPORT void probeEdgeWindow(int32_t row, int32_t n, double* w) {
  for (int32_t k = 0; k < n; ++k) {
    const long double t = 2 * std::numbers::pi_v<long double> * k / (n - 1);
    w[k] = double(fspCosineSum(*kFspCosineSums[row], t, FspCosineLayout::kFromEdge));
  }
}
