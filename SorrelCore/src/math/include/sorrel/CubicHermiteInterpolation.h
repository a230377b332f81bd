#pragma once

#include "sorrel/Interpolation.h"

namespace Sorrel {

// Monotone piecewise cubic Hermite interpolation (PCHIP, Fritsch, Carlson
// and Brodlie): derivatives from weighted harmonic means of the adjacent
// slopes, 0 at local extrema, three-point shape-preserving ends; two points
// give the line. Queries may come in any order; points left of x[0] use the
// first cubic, points from x[n-1] on the last.
//
// A failed check writes "\n", a "... - Fatal error!\n" line and the reason to
// standard output and the vector forms return 8005; x and y of different
// lengths return 8037 and no memory 8000. An empty query gives an empty yi
// and 0. The single-precision form works in double precision. In-place rule
// and allocation as for the linear interpolator.
class SORREL_API CubicHermiteInterpolation : public Interpolation {
 public:
  CubicHermiteInterpolation() = default;
  CubicHermiteInterpolation(const CubicHermiteInterpolation& other) = default;
  CubicHermiteInterpolation& operator=(const CubicHermiteInterpolation& other) = default;
  ~CubicHermiteInterpolation() override = default;

  // One point: the base's one-point forms, which call this class's vector
  // forms.
  using Interpolation::Interpolate;
  SorrelErrorCodeTag Interpolate(VecReal64& yi, VecReal64 const& x, VecReal64 const& y, VecReal64 const& xi) override;
  SorrelErrorCodeTag Interpolate(VecReal32& yi, VecReal32 const& x, VecReal32 const& y, VecReal32 const& xi) override;

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  // Derivatives d[0 .. n-1] for the points (x, f); 0, or -1 after a failed
  // check.
  static int spline_pchip_set(int n, double const* x, double const* f, double* d);
  // fe[j] = the interpolant at xe[j], j < ne; 0, or -1 after a failure.
  static int spline_pchip_val(int n, double const* x, double const* f, double const* d, int ne, double const* xe,
                              double* fe);
  // The cubic of one interval at ne points; next[0] counts the points left
  // of it, next[1] those right of it. 0, -1 (ne < 1) or -2 (zero length).
  static int chfev(double x1, double x2, double f1, double f2, double d1, double d2, int ne, double const* xe,
                   double* fe, int* next);
  static double pchst(double a, double b);  // product of the signs: -1, 0 or 1
  static double d_max(double a, double b) { return a > b ? a : b; }
  static double d_min(double a, double b) { return a < b ? a : b; }
  static int i_max(int a, int b) { return a > b ? a : b; }

  VecReal64 m_derivative;  // work storage kept between calls
};

}  // namespace Sorrel
