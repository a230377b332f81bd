// Integration and spline crossings of the pulse measurements.

#include "PulseNumerics.h"

#include <algorithm>
#include <cmath>

namespace Sorrel::PulseNumerics {

// Evaluates, integrates and searches sampled curves at fractional positions. Integrate takes
// spline values from short windows at its two ends and uses trapezoids between them.
// SplineCrossing walks to the interval that brackets a level, then solves the cubic there through
// CubicRoots and PickUnitRoot, with Newton steps and bisection as fallbacks. WrapPhase stands
// apart and reduces an angle to one turn.
float SplineValue(Spline& spline, VecReal32 const& v, int lo, int hi, double x) {
  lo = std::max(lo, 0);
  hi = std::min(hi, v.GetSize() - 1);
  if (hi <= lo) return v[std::clamp(lo, 0, v.GetSize() - 1)];
  const int n = hi - lo + 1;
  VecReal32 grid(n), values(n);
  for (int i = 0; i < n; ++i) {
    grid[i] = static_cast<float>(lo + i);
    values[i] = v[lo + i];
  }
  float y = 0;
  spline.Interpolate(y, grid, values, static_cast<float>(x));
  return y;
}

bool Integrate(double& result, Spline& spline, VecReal32 const& v, double a, double b) {
  const int ia = static_cast<int>(a);
  const int ib = static_cast<int>(b);
  // Both ends must fall within the samples; result is left untouched otherwise.
  if (ia + 1 < 0 || ib >= v.GetSize()) return false;
  const double va = SplineValue(spline, v, ia - 9, ia + 11, a);
  const double vb = SplineValue(spline, v, ib - 10, ib + 10, b);
  if (ib <= ia) {  // both ends in one sample interval
    result = (va + vb) / 2 * (b - a);
    return true;
  }
  double sum = 0;
  // Whole intervals only; the partial ones at the ends follow. For a constant 2 from 1.25 to 4.5
  // the parts are 4, 1.5 and 1, together 6.5.
  for (int i = ia + 1; i < ib; ++i) sum += (static_cast<double>(v[i]) + v[i + 1]) / 2;
  sum += (va + v[ia + 1]) / 2 * (ia + 1 - a);
  sum += (v[ib] + vb) / 2 * (b - ib);
  result = sum;
  return true;
}

// Real roots of t^3 + a t^2 + b t + c, unsorted; with a return of 1 only roots[0] is set. For -6,
// 11, -6 the roots come out as 1, 3, 2.
int CubicRoots(double roots[3], double a, double b, double c) {
  const double q = (a * a - 3 * b) / 9;
  const double r = (2 * a * a * a - 9 * a * b + 27 * c) / 54;
  if (r * r >= q * q * q) {
    const double s = std::sqrt(r * r - q * q * q);
    // The sign is chosen so that both terms under the cube root add up, which avoids cancellation.
    const double big = r > 0 ? -std::cbrt(r + s) : std::cbrt(s - r);
    // big is zero only for a triple root at -a / 3, where q / big would divide by zero.
    roots[0] = big + (big == 0 ? 0 : q / big) - a / 3;
    return 1;
  }
  const double theta = std::acos(r / std::sqrt(q * q * q));
  const double scale = -2 * std::sqrt(q);
  roots[0] = scale * std::cos(theta / 3) - a / 3;
  roots[1] = scale * std::cos((theta + 6.2831855) / 3) - a / 3;
  roots[2] = scale * std::cos((theta - 6.2831855) / 3) - a / 3;
  return 3;
}

// Prefers the middle root, then the outer one that can still lie in [0, 1]: 0.3, 1.2, 5 gives 0.3.
// The result may still be outside, so the caller must test it.
double PickUnitRoot(const double roots[3], int count) {
  if (count == 1) return roots[0];
  double sorted[3] = {roots[0], roots[1], roots[2]};
  std::sort(sorted, sorted + 3);
  const double median = sorted[1];
  if (median >= 0 && median <= 1) return median;
  if (sorted[0] < 0 && sorted[2] > 1) return median;
  return median < 0 ? sorted[2] : sorted[0];
}

bool SplineCrossing(double& crossing, float level, double start, VecReal32 const& y, VecReal32 const& m,
                    bool falling, float tolerance) {
  const int n = y.GetSize();
  int i = static_cast<int>(start);
  if (i < 0 || i >= n - 1) return false;
  for (;;) {
    // Ends with level between y[i] and y[i + 1] in the wanted direction. A step one way makes the
    // opposite test false, so the walk cannot turn back. Rising through 0, 1, 4, 9 from index 1,
    // level 5 stops at i = 2.
    const bool forward = falling ? level < y[i + 1] : level >= y[i + 1];
    const bool back = falling ? level >= y[i] : level < y[i];
    if (forward) {
      if (++i >= n - 1) return false;
    } else if (back) {
      if (--i < 0) return false;
    } else {
      break;
    }
  }
  const double yi = y[i], mi = m[i], mj = m[i + 1];
  // Coefficients of the spline piece at unit spacing, chosen so that value(0) is y[i] and value(1)
  // is y[i + 1].
  const double linear = y[i + 1] - yi - mi / 3 - mj / 6;
  const double cubic = (mj - mi) / 6;
  auto value = [&](double t) { return yi + t * (linear + t * (mi / 2 + t * cubic)); };
  auto slope = [&](double t) { return linear + t * (mi + 3 * t * cubic); };

  // Without a cubic term the division below is impossible, and Newton takes over; on a straight
  // piece its first step is exact.
  if (cubic != 0) {
    double roots[3];
    const int count = CubicRoots(roots, mi / 2 / cubic, linear / cubic, (yi - level) / cubic);
    const double t = PickUnitRoot(roots, count);
    if (t >= 0 && t <= 1) {
      crossing = i + t;
      return true;
    }
  }
  double t = 0;
  for (int step = 0; step < 10; ++step) {
    const double error = value(t) - level;
    if (std::fabs(error) <= tolerance) break;
    const double d = slope(t);
    if (d == 0) break;
    t -= error / d;
  }
  if (t >= 0 && t <= 1) {
    crossing = i + t;
    return true;
  }
  // Cannot lose the crossing, as the walk above has bracketed the level. Eleven halvings leave at
  // most 1/2048 of a sample interval.
  double lo = 0, hi = 1, mid = 0.5;
  for (int step = 0; step <= 10; ++step) {
    mid = (lo + hi) / 2;
    const double v = value(mid);
    if (std::fabs(v - level) <= tolerance) break;
    // On a rising edge a value above the level lies past the crossing, on a falling edge before
    // it.
    if ((v > level) != falling)
      hi = mid;
    else
      lo = mid;
  }
  crossing = i + mid;
  return true;
}

// Maps into the half-open range from -pi to pi: 4 becomes about -2.283, and pi itself becomes -pi.
// Each pass removes one turn, so the cost grows with the size of the value.
double WrapPhase(double value) {
  while (value >= 3.1415927f) value -= 6.2831855f;
  while (value < -3.1415927f) value += 6.2831855f;
  return value;
}

}  // namespace Sorrel::PulseNumerics
