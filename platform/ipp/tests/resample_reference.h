#pragma once

// The resamplers written plainly, one output at a time.
//
// The arbitrary-factor resampler: every tap of every output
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

// The fixed-factor resampler from in to out (reduced) samples with reach
// inputs on each side: the output at time t sums, in double precision and
// in tap order, the taps of its phase p = (t - floor t) out, kernel(p / out +
// reach - 1 - j), times the inputs floor t - reach + 1 + j; a time more than
// 1e-6 off the grid of phases takes the kernel at its exact distances.
// Outputs at time, time + in / out, ... below time + len, times norm;
// returns their count.
template <typename Kernel>
int ResampleFixedOneByOne(const Kernel& kernel, int in, int out, int reach, const float* src, int len, float* dst,
                          float norm, double time) {
  const double end = time + len, step = static_cast<double>(in) / out;
  int produced = 0;
  for (double t = time; t < end; t = time + produced * step) {
    long i = static_cast<long>(std::floor(t));
    const double phase = (t - static_cast<double>(i)) * out;
    long p = std::lround(phase);
    const bool onGrid = std::fabs(phase - static_cast<double>(p)) <= 1e-6;
    if (onGrid && p == out) p = 0, ++i;
    double acc = 0.0;
    for (int j = 0; j < 2 * reach; ++j) {
      const long n = i - reach + 1 + j;
      const double w = onGrid ? kernel(static_cast<double>(p) / out + reach - 1 - j) : kernel(t - static_cast<double>(n));
      acc += w * src[n];
    }
    dst[produced++] = static_cast<float>(acc * norm);
  }
  return produced;
}

}  // namespace ipp_reference
