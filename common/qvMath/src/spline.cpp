// Natural cubic spline: maketable solves the tridiagonal system for the
// second derivatives (divided by 6), spline evaluates the piece around t.
// The library remembers only the point count of the last table, which spline
// checks; the work arrays belong to each maketable call.

#include <atomic>
#include <new>
#include <vector>

#include "qvmath_exports.h"

namespace {

constexpr int32_t kMinimumPoints = 3;

std::atomic<int32_t> preparedCount{0};

// Fills z for n >= 3 points; false when the work arrays cannot be allocated.
bool solveTable(int32_t n, const double* x, const double* y, double* z) {
  std::vector<double> h, d;
  try {
    h.resize(size_t(n) + 1);
    d.resize(size_t(n) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  z[0] = 0.0;
  z[n - 1] = 0.0;
  for (int32_t i = 0; i <= n - 2; ++i) {
    h[i] = x[i + 1] - x[i];
    d[i + 1] = (y[i + 1] - y[i]) / h[i];
  }
  z[1] = d[2] - d[1] - h[0] * z[0];
  d[1] = 2.0 * (x[2] - x[0]);
  for (int32_t i = 1; i <= n - 3; ++i) {
    const double r = h[i] / d[i];
    z[i + 1] = d[i + 2] - d[i + 1] - z[i] * r;
    d[i + 1] = 2.0 * (x[i + 2] - x[i]) - h[i] * r;
  }
  z[n - 2] -= h[n - 2] * z[n - 1];
  for (int32_t i = n - 2; i >= 1; --i) z[i] = (z[i] - h[i] * z[i + 1]) / d[i];
  return true;
}

}  // namespace

TAVIK_C_EXPORT void maketable(int32_t n, double* x, double* y, double* z) {
  if (n == 0) {
    preparedCount = 0;
    return;
  }
  if (n < kMinimumPoints || !x || !y || !z) return;
  preparedCount = solveTable(n, x, y, z) ? n : 0;
}

TAVIK_C_EXPORT void spline(int32_t n, double t, double* ret, double* x, double* y, double* z) {
  if (n == 0 || n != preparedCount || !ret || !x || !y || !z) return;
  int32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (t <= x[mid]) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  const int32_t i = lo > 0 ? lo - 1 : 0;
  const double w = x[i + 1] - x[i];
  const double u = t - x[i];
  *ret = y[i] + u * ((y[i + 1] - y[i]) / w - w * (2.0 * z[i] + z[i + 1]) +
                     u * (3.0 * z[i] + u * (z[i + 1] - z[i]) / w));
}
