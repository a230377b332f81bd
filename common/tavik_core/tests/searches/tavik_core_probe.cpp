// Test-only library: the masked-buffer searches under C names, so that pytest
// can check them against NumPy and SciPy through ctypes.
#include <cstdint>

#include "tavik/peak_search.h"

#define PROBE_API extern "C" __attribute__((visibility("default")))

// results: minIndex, maxIndex; values: minValue, maxValue (all read back as set).
PROBE_API void probe_MaskedBufGetMinMax(int32_t n, const double* buffer, const int32_t* mask,
                                        int32_t start, int32_t end, int32_t* results,
                                        double* values) {
  tavik::MaskedBufGetMinMax(n, buffer, mask, start, end, results[0], results[1], values[0],
                            values[1]);
}

PROBE_API void probe_MaskedBuf2GetMinMax(int32_t n, const double* minBuffer,
                                         const double* maxBuffer, const int32_t* mask,
                                         int32_t start, int32_t end, int32_t* results,
                                         double* values) {
  tavik::MaskedBuf2GetMinMax(n, minBuffer, maxBuffer, mask, start, end, results[0], results[1],
                             values[0], values[1]);
}

PROBE_API void probe_MaskedBufGetPeaks(int32_t n, const double* buffer, const int32_t* mask,
                                       int32_t start, int32_t end, int32_t separation,
                                       int32_t count, int32_t* indexes, double* values) {
  tavik::MaskedBufGetPeaks(n, buffer, mask, start, end, separation, count, indexes, values);
}

PROBE_API void probe_MakePointArray(int32_t start, int32_t span, int32_t count,
                                    int32_t* indexes) {
  tavik::MakePointArray(start, span, count, indexes);
}
