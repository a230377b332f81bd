// Natural cubic spline of the library: maketable solves for the second
// derivatives (divided by 6), spline evaluates the piece around t; both are
// the general-grid spline of conditioning/cubic_spline.h with the elimination by
// ratios. The library remembers only the point count of the last table,
// which spline checks; the work array belongs to each maketable call.

#include <atomic>
#include <new>
#include <vector>

#include "conditioning/cubic_spline.h"
#include "qvmath_exports.h"

namespace {

constexpr int32_t kMinimumPoints = 3;

std::atomic<int32_t> preparedCount{0};

}  // namespace

TAVIK_C_EXPORT void maketable(int32_t n, double* x, double* y, double* z) {
  if (n == 0) {
    preparedCount = 0;
    return;
  }
  if (n < kMinimumPoints || !x || !y || !z) return;
  std::vector<double> diagonal;
  try {
    diagonal.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    preparedCount = 0;
    return;
  }
  fspSplineSetUp(FspGeneralGrid{x}, y, n, z, diagonal.data(), FspSplineEnds::kNatural, FspSplineReduction::kRatio);
  preparedCount = n;
}

TAVIK_C_EXPORT void spline(int32_t n, double t, double* ret, double* x, double* y, double* z) {
  if (n == 0 || n != preparedCount || !ret || !x || !y || !z) return;
  *ret = fspSplineValue(x, y, z, n, t);
}
