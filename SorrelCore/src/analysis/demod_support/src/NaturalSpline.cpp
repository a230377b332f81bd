/*
 * Sets up natural spline coefficients on a uniform grid, for one array of values or two together.
 */
#include "NaturalSpline.h"

namespace Sorrel {

void NaturalSplineCoefficients(const double* y, int m, double* c, double* work) {
  fspSplineSetUp(FspUniformGrid{}, y, m, c, work, FspSplineEnds::kNatural, FspSplineReduction::kQuotient);
}

void NaturalSplineCoefficients(const double* y1, const double* y2, int m, double* c1, double* c2, double* work) {
  const double* const ys[2] = {y1, y2};
  double* const cs[2] = {c1, c2};
  // Both arrays go through one call, with the same length m and a single work array.
  fspSplineSetUpTogether<2>(FspUniformGrid{}, ys, m, cs, work, FspSplineEnds::kNatural, FspSplineReduction::kQuotient);
}

}  // namespace Sorrel
