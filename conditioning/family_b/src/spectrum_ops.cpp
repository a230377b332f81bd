// Table products and phase ramps of spectra in FFT bin order.

#include "conditioning/spectrum_ops.h"

#include <cmath>

namespace fsp {

// In AVX lanes where the processor has them: four bins per instruction
// instead of SSE2's two, each bin's products and sums as in the plain loop
// (AVX has no fused multiply-add), so the results are the same to the bit.
__attribute__((target_clones("avx", "default"))) void fspMultiplyBins(int32_t count, const double* inRe, const double* inIm, double* outRe, double* outIm,
                     const double* tableRe, const double* tableIm) {
  for (int32_t k = 0; k < count; ++k) {
    const double r = inRe[k], i = inIm[k];
    outRe[k] = tableRe[k] * r - tableIm[k] * i;
    outIm[k] = tableIm[k] * r + tableRe[k] * i;
  }
}

void fspMakeRampTable(int32_t n, double* cosTable, double* sinTable, double step) {
  const int32_t half = n / 2;
  cosTable[0] = 1.0;
  sinTable[0] = 0.0;
  for (int32_t k = 1; k < half; ++k) {
    const double c = std::cos(k * step), s = std::sin(k * step);
    cosTable[k] = c;
    sinTable[k] = s;
    cosTable[n - k] = c;
    sinTable[n - k] = -s;
  }
  cosTable[half] = std::cos(half * step);
  sinTable[half] = -std::sin(half * step);
}

}  // namespace fsp
