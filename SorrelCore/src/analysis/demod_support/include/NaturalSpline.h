#pragma once

#include "conditioning/cubic_spline.h"

namespace Sorrel {

// Natural cubic spline of unit spacing through y[0 .. m-1]: c[0 .. m-1] are
// its second derivatives divided by 6 (c[0] = c[m-1] = 0); work holds m
// values. m below 3 gives all zeros. The engine's names for the unit-grid
// spline of conditioning/cubic_spline.h (its elimination divides by the diagonal).
void NaturalSplineCoefficients(const double* y, int m, double* c, double* work);
// The same for two sets of values on one grid, solved together (each c as
// NaturalSplineCoefficients gives it, in about the time of one).
void NaturalSplineCoefficients(const double* y1, const double* y2, int m, double* c1, double* c2, double* work);

// The spline at x (0 ≤ x ≤ m-1; x = m-1 is read from the last interval).
inline double NaturalSplineValue(const double* y, const double* c, double x, int m) {
  return fspSplineUniformValue(y, c, m, x);
}

}  // namespace Sorrel
