#include "NaturalSpline.h"

namespace Sorrel {

void NaturalSplineCoefficients(const double* y, int m, double* c, double* work) {
  for (int k = 0; k < m; ++k) c[k] = 0.0;
  if (m < 3) return;
  // c[k-1] + 4 c[k] + c[k+1] = d[k] - d[k-1] for the inner points, d[k] =
  // y[k+1] - y[k]; forward elimination with the diagonal 4 - 1 / previous,
  // then back substitution.
  double diagonal = 4.0;
  work[1] = diagonal;
  c[1] = (y[2] - y[1]) - (y[1] - y[0]);
  for (int k = 2; k < m - 1; ++k) {
    diagonal = 4.0 - 1.0 / diagonal;
    work[k] = diagonal;
    c[k] = (y[k + 1] - y[k]) - (y[k] - y[k - 1]) - c[k - 1] / work[k - 1];
  }
  c[m - 2] /= work[m - 2];
  for (int k = m - 3; k >= 1; --k) c[k] = (c[k] - c[k + 1]) / work[k];
}

}  // namespace Sorrel
