// The filter shapes only the family-A libraries use.

#include <cmath>

#include "conditioning/family_a.h"

namespace fsp {

// The edge itself is excluded: width 1 passes x = 0.49 but not 0.5.
void fspShapeRect(double x, double width, double* outRe, double* outIm) {
  *outRe = 2.0 * std::fabs(x) < width ? 1.0 : 0.0;
  *outIm = 0.0;
}

void fspShapeRCWindow(double x, double samplesPerSymbol, double* outRe, double* outIm) {
  const double a = std::fabs(x);
  const double s = samplesPerSymbol;
  // Flat to 1.5 s, then a half cosine down to 0 at 3.75 s; with s = 4 it passes 0.5 at 10.5.
  if (a <= 1.5 * s) {
    *outRe = 1.0;
  } else if (a >= 3.75 * s) {
    *outRe = 0.0;
  } else {
    *outRe = (1.0 + std::cos(M_PI * (a - 1.5 * s) / (2.25 * s))) / 2.0;
  }
  *outIm = 0.0;
}

}  // namespace fsp
