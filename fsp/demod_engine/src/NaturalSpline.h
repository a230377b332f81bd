#pragma once

namespace Sorrel {

// Natural cubic spline of unit spacing through y[0 .. m-1]: c[0 .. m-1] are
// its second derivatives divided by 6 (c[0] = c[m-1] = 0), solved by the
// tridiagonal recursion; work holds m values. m below 3 gives all zeros.
// The same curve as Sorrel::Spline with natural ends at x = 0 .. m-1, kept
// apart for the engine: set up once into the engine's fixed arrays and read
// at scattered points from inside its searches, in double precision, where
// the library's spline sets up again at each double-precision call.
void NaturalSplineCoefficients(const double* y, int m, double* c, double* work);

// The spline at x (0 ≤ x ≤ m-1; x = m-1 is read from the last interval).
inline double NaturalSplineValue(const double* y, const double* c, double x, int m) {
  int k = static_cast<int>(x);
  if (k >= m - 1) k = m - 2;
  const double t = x - k;
  return y[k] + t * (t * (t * (c[k + 1] - c[k]) + 3.0 * c[k]) + (y[k + 1] - y[k] - (c[k + 1] + 2.0 * c[k])));
}

}  // namespace Sorrel
