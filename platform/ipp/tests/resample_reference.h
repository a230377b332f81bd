#pragma once

// The arbitrary-factor resampler written plainly: every tap of every output
// evaluated from a filter function, summed in double precision. filter(tau)
// gives the unstretched low pass at the distance tau >= 0 in its own time;
// below a factor of 1 that time runs factor times as fast as the input's.
// Outputs at time, time + 1 / factor, ... below time + len; returns their count.

#include <cmath>

namespace ipp_reference {

template <typename Filter>
int ResampleEveryTap(const Filter& filter, double half, const float* src, int len, float* dst, double factor,
                     double time) {
  const double scale = std::fmin(1.0, factor);
  const double reachTime = half / scale;
  const long reach = static_cast<long>(std::ceil(reachTime));
  const double end = time + len, step = 1.0 / factor;
  int produced = 0;
  for (double t = time; t < end; t = time + produced * step) {
    const long i = static_cast<long>(std::floor(t));
    double acc = 0.0;
    for (long n = i - reach + 1; n <= i + reach; ++n) {
      const double distance = std::fabs(t - static_cast<double>(n));
      if (distance < reachTime) acc += scale * filter(distance * scale) * src[n];
    }
    dst[produced++] = static_cast<float>(acc);
  }
  return produced;
}

}  // namespace ipp_reference
