// The library's shape table and its shapes over time.

#include <cmath>

#include "conditioning/filter_layer.h"

namespace fsp {

namespace {

// The constants (a, b, c, d) of the two RCwRC rows.
struct RcwrcConstants {
  // b sets the zeros of the sine factor, at multiples of 2/b symbols: 1.6 for the first row and 1
  // for the second. The taper takes t/2, so c = 1.5 and d = 0.5 leave the pulse untouched up to 3
  // symbols and end it at 4.
  double a, b, c, d;
};
constexpr RcwrcConstants kRcwrcTg{0.7, 1.25, 1.5, 0.5};
constexpr RcwrcConstants kRcwrcRc{0.3, 2.0, 1.5, 0.5};

void ShapeRcwrcTg(double t, double, double* outRe, double* outIm) {
  *outRe = fspShapeRCwRC(t, kRcwrcTg.a, kRcwrcTg.b, kRcwrcTg.c, kRcwrcTg.d);
  *outIm = 0.0;
}

void ShapeRcwrcRc(double t, double, double* outRe, double* outIm) {
  *outRe = fspShapeRCwRC(t, kRcwrcRc.a, kRcwrcRc.b, kRcwrcRc.c, kRcwrcRc.d);
  *outIm = 0.0;
}

}  // namespace

// A null parameter check accepts every value. Records keep the address of the selected entry, so a
// row is identified by its place in this table.
const FspShapeRow kFspLibraryShapes[] = {
    {{"root nyquist", fspShapeRootNyquist, nullptr}, 0},
    {{"nyquist", fspShapeNyquist, nullptr}, 0},
    {{"gauss", fspShapeGauss, nullptr}, 0},
    {{"half sine", fspShapeHalfSine, nullptr}, kFspShapeOverTime},
    {{"rectangle", fspShapeRectangle, nullptr}, kFspShapeOverTime},
    {{"user", fspShapeUser, nullptr}, kFspShapeOverTime | kFspShapeReadsUserFilter},
    {{"s rcwrctg", ShapeRcwrcTg, nullptr}, kFspShapeOverTime},
    {{"s rcwrcrc", ShapeRcwrcRc, nullptr}, kFspShapeOverTime},
    {{"s rectangle", nullptr, nullptr}, kFspShapeOverTime},
    {{nullptr, nullptr, nullptr}, 0},
};

void fspShapeHalfSine(double t, double, double* outRe, double* outIm) {
  *outRe = (t > -0.5 && t < 0.5) ? std::cos(M_PI * t) : 0.0;
  *outIm = 0.0;
}

void fspShapeRectangle(double t, double, double* outRe, double* outIm) {
  // a: one sample in symbols; the edges are ramps one sample wide each side.
  const double period = fspSymbolPeriod();
  // At 4 samples per symbol a is 0.25: the value is 1 up to x = 0.25, 0.5 at x = 0.5 and 0 from x
  // = 0.75.
  const double a = period > 0 ? fspSamplingInterval() / period : 0.0;
  const double x = std::fabs(t);
  if (x > 0.5 + a) {
    *outRe = 0.0;
  } else if (x >= 0.5 - a) {
    *outRe = (0.5 + a - x) / (2.0 * a);
  } else {
    *outRe = 1.0;
  }
  *outIm = 0.0;
}

void fspShapeUser(double t, double, double* outRe, double* outIm) {
  *outRe = *outIm = 0.0;
  const FspUserFilter* user = fspCurrentUserFilter();
  if (user == nullptr) return;
  // Time 0 falls on the centroid. With rate 80 and centroid 1000, t = 0.01 gives x = 1000.8, that
  // is 0.2 of tap 1000 plus 0.8 of tap 1001.
  const double x = t * user->rate + user->centroid;
  const int32_t k = static_cast<int32_t>(std::trunc(x));
  // A count of 0 also ends here, so an empty filter gives zero at any time.
  if (k < 0 || k >= user->count) return;
  const double u = x - k;
  if (u == 0.0) {
    *outRe = user->tapsRe[k];
    *outIm = user->tapsIm[k];
  } else if (u < 0.0) {
    // -1 < x < 0: towards the first tap from zero.
    *outRe = (u + 1.0) * user->tapsRe[0];
    *outIm = (u + 1.0) * user->tapsIm[0];
  } else {
    *outRe = (1.0 - u) * user->tapsRe[k];
    *outIm = (1.0 - u) * user->tapsIm[k];
    // Beyond the last tap the missing neighbour counts as zero, so the response fades out over one
    // tap spacing.
    if (k + 1 < user->count) {
      *outRe += u * user->tapsRe[k + 1];
      *outIm += u * user->tapsIm[k + 1];
    }
  }
}

double fspRaisedCosineTaper(double u, double c, double d) {
  if (u <= c) return 1.0;
  // With d = 0 one of the two returns is taken for any number u, so the division below is not
  // reached.
  if (u >= c + d) return 0.0;
  return 0.5 * (1.0 + std::cos(M_PI * (u - c) / d));
}

double fspShapeRCwRC(double t, double a, double b, double c, double d) {
  // The limit at 0, where the sine quotient below would be 0/0.
  if (t == 0.0) return 1.0;
  t = std::fabs(t);
  const double v = a * b * t / 2.0;
  const double w = b * t / 2.0;
  const double denominator = 1.0 - 4.0 * v * v;
  // At 1 - 4v^2 = 0 the raised-cosine factor takes its limit pi/4.
  const double raised = std::fabs(denominator) < 1e-12 ? M_PI / 4.0 : std::cos(M_PI * v) / denominator;
  return fspRaisedCosineTaper(t / 2.0, c, d) * raised * std::sin(M_PI * w) / (M_PI * w);
}

}  // namespace fsp
