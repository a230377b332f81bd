// A test library over the header-only splines, for the tests that compare
// them with SciPy and with the FMM definition through ctypes. grid 0: unit
// spacing (x ignored); 1: the abscissae x. ends 0 natural, 1 FMM; reduction
// 0 by ratio, 1 by quotient.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conditioning/cubic_spline.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

PROBE_EXPORT void probeSplineSetUp(int32_t grid, const double* x, const double* y, int32_t n, double* sigma,
                                   int32_t ends, int32_t reduction) {
  std::vector<double> work(n > 0 ? std::size_t(n) : 1);
  const auto e = ends == 1 ? FspSplineEnds::kFmm : FspSplineEnds::kNatural;
  const auto r = reduction == 1 ? FspSplineReduction::kQuotient : FspSplineReduction::kRatio;
  if (grid == 0)
    fspSplineSetUp(FspUniformGrid{}, y, n, sigma, work.data(), e, r);
  else
    fspSplineSetUp(FspGeneralGrid{x}, y, n, sigma, work.data(), e, r);
}

PROBE_EXPORT void probeSplineValues(int32_t grid, const double* x, const double* y, const double* sigma, int32_t n,
                                    const double* t, int32_t count, double* out) {
  for (int32_t i = 0; i < count; ++i)
    out[i] = grid == 0 ? fspSplineUniformValue(y, sigma, n, t[i]) : fspSplineValue(x, y, sigma, n, t[i]);
}
