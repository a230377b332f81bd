// I/Q offset removal and frequency shift.

#include "fsp/shared/wlan/iq_conditioning.h"

#include <algorithm>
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

// Averages the samples of cells clear of bursts and takes that mean off the whole record. With
// fewer than `fewest` such samples it falls back to the mean of everything.
void RemoveQuietIqOffset(double* i, double* q, int32_t n, const WlanBurstMask& mask, int32_t margin,
                         int32_t fewest) {
  if (n < 1) return;
  double sumI = 0.0, sumQ = 0.0;
  int64_t count = 0;
  if (mask.mask != nullptr && mask.step > 0 && mask.length > 0) {
    // A cell counts when no burst cell lies within the margin either side:
    // the last burst cell before it and the next one from it on.
    const int32_t m = mask.length;
    // Rounded so that the margin is covered by whole cells: a margin of 10 with a step of 4 gives
    // 3 cells, 12 samples.
    const int64_t cells = std::max(margin, 0) / mask.step + 1;
    // This start value lets cell 0 pass the test against the last burst: the beginning of the
    // record does not count as a burst.
    int64_t last = -cells - 1, next = 0;
    for (int32_t k = 0; k < m; ++k) {
      if (mask.mask[k] != 0) {
        last = k;
        continue;
      }
      // next moves forward and is not reset, so the whole scan stays linear in the mask length.
      if (next < k) next = k;
      while (next < m && mask.mask[next] == 0) ++next;
      if (k - last <= cells || (next < m && next - k <= cells)) continue;
      const int64_t first = int64_t(k) * mask.step;
      const int64_t end = std::min(first + mask.step, int64_t(n));
      for (int64_t j = first; j < end; ++j) {
        sumI += i[j];
        sumQ += q[j];
      }
      count += std::max<int64_t>(end - first, 0);
    }
  }
  if (count < fewest) {
    RemoveIqOffset(i, q, n);
    return;
  }
  const double meanI = sumI / double(count), meanQ = sumQ / double(count);
  for (int32_t k = 0; k < n; ++k) {
    i[k] -= meanI;
    q[k] -= meanQ;
  }
}

// Multiplies sample k by exp(j 2 pi f ts k), leaving the first sample as it is. The rotation is
// carried on by the angle-sum formulas, with no sine or cosine per sample.
void ShiftFrequency(double* i, double* q, double f, double ts, int32_t n) {
  if (f == 0.0) return;
  const double step = 2.0 * M_PI * f * ts;
  const double sc = std::cos(step), ss = std::sin(step);
  double c = 1.0, s = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double x = i[k], y = q[k];
    i[k] = x * c - y * s;
    q[k] = x * s + y * c;
    // Held back in nc because the next line still needs the old c.
    const double nc = c * sc - s * ss;
    s = c * ss + s * sc;
    c = nc;
  }
}

}  // namespace fsp::wlan
