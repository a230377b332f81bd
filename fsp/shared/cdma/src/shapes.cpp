// The response shapes the CDMA libraries list in their shape tables: the
// cdma2000 transmit phase equaliser and the raised-cosine impulse.

#include <cmath>

#include "cdma_conditioning_state.h"

namespace fsp::cdma {

namespace {

// w0^2 and alpha w0 of the equaliser, w0 = 2 pi 315 kHz, alpha = 1.36.
constexpr double kEqualizerW0Squared = 3917245986792.3667;
constexpr double kEqualizerAlphaW0 = 2691716.585595734883;

}  // namespace

double fspRaisedCosineImpulse(double t, double beta) {
  if (t == 0.0) return 1.0;
  const double x = 2.0 * beta * t;
  if (x * x == 1.0) {
    const double z = M_PI / (2.0 * beta);
    return M_PI / 4.0 * std::sin(z) / z;
  }
  return std::sin(M_PI * t) / (M_PI * t) * std::cos(M_PI * beta * t) / (1.0 - x * x);
}

void EqualizerShape(double f, double, double* re, double* im) {
  const double w = 2.0 * M_PI * f / State().symbolPeriod;
  const double b = w * w - kEqualizerW0Squared;
  const double a = kEqualizerAlphaW0 * w;
  const double norm = a * a + b * b;
  *re = (b * b - a * a) / norm;
  *im = 2.0 * a * b / norm;
}

}  // namespace fsp::cdma
