// Unlike the engine's ClusterStatistics.cpp: the circular cluster metric sums the sorted gaps of the doubles themselves (the engine: of values quantised to 2^-18 steps).
// Measures the timing and frequency metrics share: sorting, variance, the
// circular cluster metric and the phase-step centre (the circular mode is
// fsp/demod_measures.h).

#include <algorithm>
#include <cmath>
#include <numbers>

#include "demod_estimation.h"
#include "demod_frame.h"
#include "fsp/demod_measures.h"

namespace fsp {

namespace {

constexpr double kLevelsApart = 0.9 * std::numbers::pi;

// The sum of the running sums of the first i ascending values, i = 1 .. n.
double SumOfRunningSums(const double* sorted, int32_t n) {
  double running = 0.0, total = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    running += sorted[i];
    total += running;
  }
  return total;
}

}  // namespace

FspArenaDoubles::FspArenaDoubles(int64_t count) : data(fspArenaAllocDoubles(std::max<int64_t>(count, 1))) {}
FspArenaDoubles::~FspArenaDoubles() {
  if (data != nullptr) fspArenaRelease(1);
}

void fspSortAscending(double* values, int32_t n) {
  if (n < 2) return;
  // The arena refusing the scratch is logged; the values still get sorted.
  if (!fspDistributionSortAscending(fspDemodLibrary().arena, values, n)) std::sort(values, values + n);
}

double fspVariance(const double* values, int32_t n) {
  if (n < 2) return kFspNoMetric;
  double mean = 0.0;
  for (int32_t k = 0; k < n; ++k) mean += values[k];
  mean /= n;
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += (values[k] - mean) * (values[k] - mean);
  return sum / n;
}

double fspCircularClusterMetric(double* values, int32_t n, double period) {
  if (n < 1) return kFspNoMetric;
  FspArenaDoubles gaps(n), sortedGaps(n);
  if (gaps.data == nullptr || sortedGaps.data == nullptr) return kFspNoMetric;
  fspSortAscending(values, n);
  for (int32_t k = 0; k + 1 < n; ++k) gaps.data[k] = values[k + 1] - values[k];
  gaps.data[n - 1] = values[0] + period - values[n - 1];
  // The gaps sorted into a copy of their own (no copy back); the arena
  // refusing the scratch is logged, and they still get sorted.
  if (!fspDistributionSortInto(fspDemodLibrary().arena, gaps.data, n, sortedGaps.data)) {
    std::copy(gaps.data, gaps.data + n, sortedGaps.data);
    std::sort(sortedGaps.data, sortedGaps.data + n);
  }
  return SumOfRunningSums(sortedGaps.data, n) / n;
}

double fspPhaseStepCentre(double* steps, int32_t n) {
  if (n < 1) return 0.0;
  fspSortAscending(steps, n);
  const double lo = steps[0], hi = steps[n - 1];
  const int32_t w = std::clamp(n / 8, 3, 15) | 1;
  const int32_t hw = w >> 1;
  const double threshold = (hi - lo) / n * w / 2.0;
  const int32_t windows = n - w;  // i = 0 .. n - w - 1
  auto spread = [&](int32_t i) { return steps[i + w - 1] - steps[i]; };
  auto centre = [&](int32_t i) { return steps[i + hw]; };
  // The mean centre value over the first run of tight windows from one end.
  auto level = [&](int32_t from, int32_t direction) {
    int32_t i = from;
    while (i >= 0 && i < windows && !(spread(i) < threshold)) i += direction;
    double sum = 0.0;
    int32_t count = 0;
    for (; i >= 0 && i < windows && spread(i) < threshold; i += direction) {
      sum += centre(i);
      ++count;
    }
    return count > 0 ? sum / count : 0.0;
  };
  const double low = level(0, 1);
  const double high = level(windows - 1, -1);
  return high - low < kLevelsApart ? 0.0 : (high + low) / 2.0;
}

}  // namespace fsp

namespace fsp {

double fspLevelHistogramMetric(const double* values, int32_t n, int32_t levels, int32_t count) {
  constexpr int32_t kBins = 1024;
  constexpr double kBumpScale = 0.8325546111576978 * 2.3570226039551585;
  if (n < 1 || levels < 2) return kFspNoMetric;
  const auto [lo, hi] = std::minmax_element(values, values + n);
  const double d = (*hi - *lo) / (levels - 1);
  const double width = (*hi - *lo + d) / kBins;
  if (!(width > 0.0)) return kFspNoMetric;
  const double origin = *lo - d / 2.0;
  const int32_t half = std::max(kBins / 8 / levels, 1);  // 128 / M
  FspArenaDoubles bins(kBins);
  if (bins.data == nullptr) return kFspNoMetric;
  std::fill(bins.data, bins.data + kBins, 0.0);
  for (int32_t k = 0; k < n; ++k) {
    const double p = (values[k] - origin) / width;
    const int32_t from = std::max(static_cast<int32_t>(p - half + 0.5), 0);
    const int32_t to = std::min(static_cast<int32_t>(p + half + 0.5), kBins - 1);
    for (int32_t j = from; j <= to; ++j) {
      const double x = (j - p) / half * kBumpScale;
      bins.data[j] += std::exp(-x * x);
    }
  }
  fspSortAscending(bins.data, kBins);
  double running = 0.0, total = 0.0;
  for (int32_t j = 0; j < kBins; ++j) {
    running += bins.data[j];
    total += running;
  }
  return total / count;
}

}  // namespace fsp
