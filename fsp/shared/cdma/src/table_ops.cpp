// The conditioning layer's operations on tables and buffers.

#include "fsp/shared/cdma/conditioning.h"

namespace fsp::cdma {

void fspMultiplyTableMode(double* re, double* im, const double* tableRe, const double* tableIm, int32_t n,
                          int32_t mode) {
  for (int32_t k = 0; k < n; ++k) {
    const double x = re[k], y = im[k], a = tableRe[k], b = tableIm[k];
    if (mode == 0) {
      re[k] = x * a - y * b;
      im[k] = x * b + y * a;
    } else if (mode == 1) {
      re[k] = x * a + y * b;
      im[k] = y * a - x * b;
    } else {
      re[k] = x * a;
      im[k] = y * b;
    }
  }
}

int32_t interpolateIQ(const double* bufRe, const double* bufIm, double x0, int32_t phases, double step,
                      int32_t count, double* outRe, double* outIm) {
  if (count < 1) return count - 1;
  double d = x0 * phases;
  const double c = step * phases;
  for (int32_t i = 0; i < count; ++i, d += c) {
    const int64_t m = int64_t(d);
    const double u = d - double(m);
    outRe[i] = (1.0 - u) * bufRe[m] + u * bufRe[m + 1];
    outIm[i] = (1.0 - u) * bufIm[m] + u * bufIm[m + 1];
  }
  return 0;
}

}  // namespace fsp::cdma
