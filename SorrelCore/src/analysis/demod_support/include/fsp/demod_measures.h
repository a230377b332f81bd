#pragma once

// Measures of symbol values that the demodulation engine and the general
// demodulation library share: the bucket sort their searches sort with,
// the circular mode of values on a circle, the error of measured
// symbols turned onto their reference, and the subset bound of the
// circular cluster metric their carrier searches minimise.

#include <initializer_list>

#include "ScratchArena.h"

namespace fsp {

// Sorts values[0 .. n-1] ascending, their indices along when index is not
// null: each value goes to one of 256 buckets over [lower, upper] (bucket
// trunc((v - lower) 255 / (upper - lower)), at most 255; all in bucket 0
// when the range is empty) and each bucket is sorted on its own, so
// well-spread values cost about one pass. The scratch comes from the
// arena and is released. false, with nothing changed, when the arena
// refuses it.
bool fspBucketSortAscending(Sorrel::ScratchArena& arena, double* values, int* index, int n, double lower,
                            double upper);

// Sorts values[0 .. n-1] ascending by distributing them into n buckets
// over [smallest, smallest + 4 (mean - smallest)], the mean that of all but
// the largest value (the values above, fewer than a quarter, share the last
// bucket), each bucket then sorted on its own the same way (three levels
// deep, then by comparison): a few passes for values spread evenly or in
// clusters, also for the gaps between clustered values, whose few large ones
// would otherwise squeeze the rest into one bucket. The scratch comes from the arena and is released. false,
// with nothing changed, when the arena refuses it.
bool fspDistributionSortAscending(Sorrel::ScratchArena& arena, double* values, int n);

// As fspDistributionSortAscending, the sorted values into out (n of them,
// apart from values, which stay as they are): where the caller keeps the
// sorted copy, no copy back. false when the arena refuses the scratch (out
// then holds no useful order).
bool fspDistributionSortInto(Sorrel::ScratchArena& arena, const double* values, int n, double* out);

// The circular mode of n values in [0, period): a histogram of 64 bins of
// width period/64 in which each value adds 16 to its own bin (the nearest,
// modulo 64) and 16 - k to the bins k = 1 .. 15 away on either side. The
// highest bin (the lowest index on ties) i gives i period/64, with i - 64
// for i >= 32.
double fspCircularMode(const double* values, int n, double period);

// The sum over k of |m[k] e^{-j(phase + k step)} - r[k]|^2 of n measured
// and reference symbols, the rotation advanced by angle addition.
double fspRotatedSquaredError(const double* mI, const double* mQ, const double* rI, const double* rQ, int n,
                              double phase, double step);

// A lower bound of the circular cluster metric of n values (the mean of
// S_1 .. S_n, S_j the sum of the j smallest of the gaps between the values
// in ascending order, the closing gap smallest + period - largest among
// them), told without sorting: the values counted into binsPerValue n bins
// of equal width h over [smallest, largest] (more bins: a closer bound, and
// longer runs to count), each run of e empty bins between two
// occupied ones holds one gap of at least e h, every other gap between
// neighbours is at least 0, and the closing gap is known. Taking each gap
// by its lower bound lowers every order statistic, so the metric of the
// bounds (less a margin for the rounding of the bins) is a lower bound of
// the metric. Negative when nothing is known: fewer than two values, all
// equal, a negative closing gap, or the arena refusing the bins. With a
// stride the n values are every stride-th: values[0], values[stride], ..
// values[(n - 1) stride].
double fspCircularClusterBound(Sorrel::ScratchArena& arena, const double* values, int n, double period,
                               int binsPerValue = 2, int stride = 1);

// Which pruning tests of a search are worth their cost for its next
// candidate. A test whose last bound came out below `hopeless` times the
// best is passed over for the next `rest` candidates, then tried again; and
// while the last kFlatRun candidates evaluated in full all came within
// kFlatRatio of the best (the flat floor of a fine grid, where no bound
// reaches), every test is passed over until a candidate comes out above;
// a candidate's criterion counts against the best its tests were told.
// Passing a test over never changes a search's result, only its cost: a
// candidate that the test would have ruled out has its criterion computed
// and loses.
class FspPruningSchedule {
 public:
  struct Test {
    double hopeless;  // a bound below this fraction of the best
    int rest;         // candidates passed over after one
  };
  static constexpr int kMostTests = 6;
  static constexpr int kFlatRun = 4;
  static constexpr double kFlatRatio = 1.5;

  FspPruningSchedule(std::initializer_list<Test> tests) {
    for (const Test& test : tests)
      if (count_ < kMostTests) tests_[count_++] = {test, 1.0, 0};
  }
  // Whether test (0 .. the number of tests - 1) is to be tried on the next
  // candidate; ask once per candidate and test, in order.
  bool Worth(int test) {
    if (test < 0 || test >= count_) return false;
    if (flat_ >= kFlatRun) return false;
    State& state = tests_[test];
    if (!(state.ratio < state.test.hopeless)) return true;
    if (++state.passed <= state.test.rest) return false;
    state.passed = 0;
    return true;
  }
  // The bound test gave over the best (0 when it told nothing).
  void Tried(int test, double ratio) {
    if (test < 0 || test >= count_) return;
    tests_[test].ratio = ratio;
    tests_[test].passed = 0;
  }
  // The best the tests of the next candidate are to beat.
  void Testing(double best) { testedBest_ = best; }
  // A candidate evaluated in full: its criterion, over the best its tests
  // were told (nothing before a positive best was told).
  void Evaluated(double value) {
    if (testedBest_ > 0.0) flat_ = value / testedBest_ < kFlatRatio ? flat_ + 1 : 0;
  }

 private:
  struct State {
    Test test;
    double ratio;  // of its last try
    int passed;    // candidates passed over since
  };
  State tests_[kMostTests] = {};
  int count_ = 0;
  int flat_ = 0;
  double testedBest_ = 0.0;
};

// Whether a circular cluster metric of n values surely lies above best,
// told from subsets without sorting all values. The metric is the mean of
// S_1 .. S_n, S_j the sum of the j smallest circular gaps between the
// values. The gaps of all values split those of any s of them and both sets
// of gaps add up to the period, so the subset's j largest gaps hold at
// least the whole set's j largest, and each S_j of the whole set is at
// least the subset's S_(j - n + s): the subset's metric times s / n is a
// lower bound of the metric. metricOfEvery(stride) gives the metric of
// every stride-th value, or a lower bound of it (the strides tried in turn;
// a subset of fewer than 16 values is not asked for),
// negative when it cannot be computed. A search that keeps the first smallest value
// (compared with <) passes over candidates for which this is true without
// changing its result; the margin covers the rounding of sums of positive
// values (relative errors of order n times the epsilon). With a schedule,
// stride i is its test i: tried only when the schedule finds it worth it,
// and its bound recorded; the schedule is told best.
template <class MetricOfEvery>
bool fspClusterMetricSurelyAbove(int n, double best, MetricOfEvery metricOfEvery,
                                 std::initializer_list<int> strides,
                                 FspPruningSchedule* schedule = nullptr) {
  constexpr int kLeastSubset = 16;
  constexpr double kMargin = 1e-9;
  if (schedule != nullptr) schedule->Testing(best);
  int test = -1;
  for (const int stride : strides) {
    ++test;
    const int subset = n > 0 ? (n - 1) / stride + 1 : 0;
    if (subset < kLeastSubset) continue;
    if (schedule != nullptr && !schedule->Worth(test)) continue;
    const double metric = metricOfEvery(stride);
    const double bound = metric >= 0.0 ? metric * subset / n : 0.0;
    if (schedule != nullptr) schedule->Tried(test, best > 0.0 ? bound / best : 1.0);
    if (metric >= 0.0 && bound > best * (1.0 + kMargin)) return true;
  }
  return false;
}

}  // namespace fsp
