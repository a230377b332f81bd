// I/Q offset removal and frequency shift.

#include "fsp/shared/wlan/iq_conditioning.h"

#include <cmath>
#include <initializer_list>

namespace fsp::wlan {

void RemoveIqOffset(double* i, double* q, int32_t n) {
  if (n < 1) return;
  for (double* x : {i, q}) {
    double sum = 0.0;
    for (int32_t k = 0; k < n; ++k) sum += x[k];
    const double mean = sum / n;
    for (int32_t k = 0; k < n; ++k) x[k] -= mean;
  }
}

void ShiftFrequency(double* i, double* q, double f, double ts, int32_t n) {
  if (f == 0.0) return;
  const double step = 2.0 * M_PI * f * ts;
  const double sc = std::cos(step), ss = std::sin(step);
  double c = 1.0, s = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double x = i[k], y = q[k];
    i[k] = x * c - y * s;
    q[k] = x * s + y * c;
    const double nc = c * sc - s * ss;
    s = c * ss + s * sc;
    c = nc;
  }
}

}  // namespace fsp::wlan
