#pragma once

// A further subset for the carrier search's cluster metric: every other
// value, tried after the subsets fsp::fspClusterMetricSurelyAbove takes.

namespace Sorrel {

// Whether the cluster metric of n values surely lies above best, told from
// every second value: as fsp::fspClusterMetricSurelyAbove argues for its
// subsets, the metric of s of the values times s / n is a lower bound of
// the metric of all n, and the margin covers the rounding of the sums.
// metricOfEvery(2) gives the metric of every second value, negative when it
// cannot be computed. False, without asking, for fewer than 16 in the half.
template <class MetricOfEvery>
bool HalfSubsetSurelyAbove(int n, double best, MetricOfEvery metricOfEvery) {
  constexpr int kStride = 2, kLeastSubset = 16;
  constexpr double kMargin = 1e-9;
  const int subset = n > 0 ? (n - 1) / kStride + 1 : 0;
  if (subset < kLeastSubset) return false;
  const double metric = metricOfEvery(kStride);
  return metric >= 0.0 && metric * subset / n > best * (1.0 + kMargin);
}

}  // namespace Sorrel
