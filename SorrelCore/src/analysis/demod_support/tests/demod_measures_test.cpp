#include "fsp/demod_measures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "demod_log_fixture.h"

namespace fsp {
namespace {

using DemodMeasuresTest = Sorrel::DemodLogTest;

// Value sets that make a bucket sort work hard: tight clusters, the gaps
// between clustered values (a few large ones and many tiny ones), equal
// values, values of both signs, values one ulp apart.
std::vector<std::vector<double>> HardValueSets() {
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0.0, 1e-3);
  std::vector<std::vector<double>> sets;
  std::vector<double> clusters, gaps, mixed, equal(500, 0.25), close;
  for (int k = 0; k < 4000; ++k) clusters.push_back(std::numbers::pi / 2 * (k % 4) + noise(random));
  std::vector<double> sorted = clusters;
  std::sort(sorted.begin(), sorted.end());
  for (size_t k = 0; k + 1 < sorted.size(); ++k) gaps.push_back(sorted[k + 1] - sorted[k]);
  gaps.push_back(sorted[0] + 2 * std::numbers::pi - sorted.back());
  std::uniform_real_distribution<double> uniform(-3.0, 3.0);
  for (int k = 0; k < 3001; ++k) mixed.push_back(uniform(random));
  for (int k = 0; k < 300; ++k) close.push_back(std::nextafter(1.0, 2.0 * (k % 3)));
  return {clusters, gaps, mixed, equal, close, {2.0}, {}};
}

TEST_F(DemodMeasuresTest, BothSortsGiveTheAscendingOrder) {
  Sorrel::ScratchArena arena;
  for (const std::vector<double>& set : HardValueSets()) {
    std::vector<double> expected = set;
    std::sort(expected.begin(), expected.end());

    std::vector<double> distributed = set;
    ASSERT_TRUE(fspDistributionSortAscending(arena, distributed.data(), static_cast<int>(distributed.size())));
    EXPECT_EQ(distributed, expected);

    // Into a copy of its own: the same order, the values left as they were.
    const std::vector<double> before = set;
    std::vector<double> into(set.size() + 1, -7.0);
    ASSERT_TRUE(fspDistributionSortInto(arena, set.data(), static_cast<int>(set.size()), into.data()));
    EXPECT_EQ(std::vector<double>(into.begin(), into.end() - 1), expected);
    EXPECT_EQ(into.back(), -7.0);
    EXPECT_EQ(set, before);

    std::vector<double> bucketed = set;
    std::vector<int> index(set.size());
    for (size_t k = 0; k < index.size(); ++k) index[k] = static_cast<int>(k);
    const auto [lo, hi] = std::minmax_element(set.begin(), set.end());
    const double lower = set.empty() ? 0.0 : *lo, upper = set.empty() ? 0.0 : *hi;
    ASSERT_TRUE(fspBucketSortAscending(arena, bucketed.data(), index.data(), static_cast<int>(set.size()), lower,
                                       upper));
    EXPECT_EQ(bucketed, expected);
    for (size_t k = 0; k < index.size(); ++k) EXPECT_EQ(set[index[k]], bucketed[k]);
    EXPECT_EQ(arena.BlockCount(), 0);
  }
}

// Bounds the values do not reach, infinite ones included, still give the
// ascending order (every value then lands in the first or the last bucket).
TEST_F(DemodMeasuresTest, BucketSortTakesAnyBounds) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Sorrel::ScratchArena arena;
  const std::vector<double> set = {3.5, -1.0, 2.25, 1e300, -7.0, 0.0, 2.25, -1e-300};
  std::vector<double> expected = set;
  std::sort(expected.begin(), expected.end());
  for (const auto& [lower, upper] : {std::pair{-kInf, kInf}, std::pair{-kInf, 1.0}, std::pair{0.0, kInf},
                                     std::pair{10.0, 20.0}, std::pair{-20.0, -10.0}, std::pair{5.0, 5.0}}) {
    std::vector<double> values = set;
    ASSERT_TRUE(fspBucketSortAscending(arena, values.data(), nullptr, static_cast<int>(values.size()), lower, upper));
    EXPECT_EQ(values, expected) << lower << " " << upper;
  }
  EXPECT_EQ(arena.BlockCount(), 0);
}

// The circular cluster metric by its definition: the gaps between the
// sorted values and the closing gap, sorted, the mean of their running sums.
double ClusterMetricByDefinition(std::vector<double> values, double period) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  std::vector<double> gaps;
  for (size_t k = 0; k + 1 < n; ++k) gaps.push_back(values[k + 1] - values[k]);
  gaps.push_back(values[0] + period - values[n - 1]);
  std::sort(gaps.begin(), gaps.end());
  double running = 0.0, total = 0.0;
  for (const double g : gaps) total += running += g;
  return total / n;
}

// The bin bound lies below the metric on uniform, clustered, repeated and
// few values, and for spread values close enough to it (within a factor of
// three) to rule out candidates whose many values spread over the circle.
TEST_F(DemodMeasuresTest, ClusterBoundLiesBelowTheMetric) {
  Sorrel::ScratchArena arena;
  const double period = std::numbers::pi / 2;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> uniform(-period / 2, period / 2);
  std::normal_distribution<double> noise(0.0, 0.02);
  struct Case {
    const char* name;
    int n;
    std::function<double(int)> value;
    bool spread;
  };
  const std::vector<Case> cases = {
      {"uniform", 4000, [&](int) { return uniform(random); }, true},
      {"uniform, few", 40, [&](int) { return uniform(random); }, false},
      {"one cluster", 4000, [&](int) { return std::remainder(noise(random), period); }, false},
      {"cluster at the edge", 3000, [&](int) { return std::remainder(period / 2 + noise(random), period); }, false},
      {"repeated values", 1000, [&](int k) { return (k % 7) * period / 9 - period / 2; }, false},
      {"two values", 2, [&](int k) { return k * 0.5; }, false},
  };
  for (const Case& c : cases) {
    std::vector<double> values(c.n);
    for (int k = 0; k < c.n; ++k) values[k] = c.value(k);
    const double metric = ClusterMetricByDefinition(values, period);
    const double bound = fspCircularClusterBound(arena, values.data(), c.n, period);
    EXPECT_GE(bound, 0.0) << c.name;
    EXPECT_LE(bound, metric) << c.name;
    if (c.spread) {
      EXPECT_GT(bound, metric / 3.0) << c.name;
    }
    // Finer or coarser bins: still below; eight a value come closer to
    // spread values (a gap g of mean mu loses at most two bins, mu / 4).
    for (const int binsPerValue : {1, 8}) {
      const double other = fspCircularClusterBound(arena, values.data(), c.n, period, binsPerValue);
      EXPECT_GE(other, 0.0) << c.name << " " << binsPerValue;
      EXPECT_LE(other, metric) << c.name << " " << binsPerValue;
      if (c.spread && binsPerValue == 8) {
        EXPECT_GT(other, metric * 0.6) << c.name;
      }
    }
    EXPECT_EQ(arena.BlockCount(), 0) << c.name;
  }
  EXPECT_LT(fspCircularClusterBound(arena, std::vector<double>{0.1, 0.2}.data(), 2, period, 0), 0.0)
      << "no bins";
  // Nothing known: one value, equal values, values wider than the period.
  const std::vector<double> one = {0.1}, equal(50, 0.3), wide = {-period, 0.0, period};
  EXPECT_LT(fspCircularClusterBound(arena, one.data(), 1, period), 0.0);
  EXPECT_LT(fspCircularClusterBound(arena, equal.data(), 50, period), 0.0);
  EXPECT_LT(fspCircularClusterBound(arena, wide.data(), 3, period), 0.0);
}

// The bound of every stride-th value read in place is the bound of those
// values copied out, to the bit, for subsets of odd and even size (the
// pairs of the extent and the bins, and the single value after them).
TEST_F(DemodMeasuresTest, StridedClusterBoundIsThatOfTheCopiedSubset) {
  Sorrel::ScratchArena arena;
  const double period = std::numbers::pi / 2;
  std::mt19937 random(12);
  std::uniform_real_distribution<double> uniform(-period / 2, period / 2);
  std::vector<double> values(8003);
  for (double& v : values) v = uniform(random);
  for (const int stride : {2, 3, 7}) {
    for (const int count : {2, 3, 4, 5, 6, 7, 9, 1000, 1001, static_cast<int>((values.size() - 1) / stride + 1)}) {
      std::vector<double> subset(count);
      for (int k = 0; k < count; ++k) subset[k] = values[static_cast<size_t>(k) * stride];
      for (const int binsPerValue : {2, 8}) {
        const double expected = fspCircularClusterBound(arena, subset.data(), count, period, binsPerValue);
        EXPECT_GE(expected, 0.0) << stride << " " << count;
        EXPECT_EQ(fspCircularClusterBound(arena, values.data(), count, period, binsPerValue, stride), expected)
            << "stride " << stride << ", " << count << " values, " << binsPerValue << " bins a value";
      }
    }
  }
  EXPECT_LT(fspCircularClusterBound(arena, values.data(), 10, period, 2, 0), 0.0) << "no stride";
  EXPECT_EQ(arena.BlockCount(), 0);
}

TEST(PruningScheduleTest, HopelessTestsRestAndTheFlatFloorStopsAll) {
  // Test 0 rests 2 candidates after a bound below half the best, test 1
  // rests 1 after one below a tenth; each is tried again after its rest.
  FspPruningSchedule schedule{{0.5, 2}, {0.1, 1}};
  EXPECT_TRUE(schedule.Worth(0));
  EXPECT_TRUE(schedule.Worth(1));
  EXPECT_FALSE(schedule.Worth(2)) << "no such test";
  EXPECT_FALSE(schedule.Worth(-1)) << "no such test";
  schedule.Tried(0, 0.4);
  schedule.Tried(1, 0.4);
  const bool expected0[] = {false, false, true};
  for (const bool expected : expected0) EXPECT_EQ(schedule.Worth(0), expected);
  EXPECT_TRUE(schedule.Worth(1)) << "0.4 is not hopeless for test 1";
  schedule.Tried(0, 0.5);  // not below: tried every time
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(schedule.Worth(0));
  schedule.Tried(1, 0.05);
  EXPECT_FALSE(schedule.Worth(1));
  EXPECT_TRUE(schedule.Worth(1));

  // kFlatRun candidates within kFlatRatio of the best stop every test until
  // one comes out above.
  FspPruningSchedule flat{{0.5, 8}};
  for (int k = 0; k < FspPruningSchedule::kFlatRun; ++k) flat.Evaluated(1.0);
  EXPECT_TRUE(flat.Worth(0)) << "criteria before any best was told count nothing";
  flat.Testing(1.0);  // each criterion its own ratio
  for (int k = 0; k < FspPruningSchedule::kFlatRun; ++k) {
    EXPECT_TRUE(flat.Worth(0)) << k;
    flat.Evaluated(FspPruningSchedule::kFlatRatio * 0.99);
  }
  EXPECT_FALSE(flat.Worth(0));
  EXPECT_FALSE(flat.Worth(0));
  flat.Evaluated(FspPruningSchedule::kFlatRatio);
  EXPECT_TRUE(flat.Worth(0));
  flat.Evaluated(1.0);
  flat.Evaluated(1.0);
  flat.Evaluated(FspPruningSchedule::kFlatRatio + 1.0);  // the run broken
  flat.Evaluated(1.0);
  EXPECT_TRUE(flat.Worth(0));
}

TEST(PruningScheduleTest, SubsetBoundAsksOnlyForTheStridesWorthIt) {
  // Every 4th of 64 values, then every 2nd: the schedule passes over the
  // first after a hopeless bound, and the answer is that of the strides asked.
  std::vector<int> asked;
  const auto metricOfEvery = [&](int stride) {
    asked.push_back(stride);
    return stride == 4 ? 0.1 : 3.0;  // bounds 0.1 * 16 / 64 and 3 * 32 / 64
  };
  FspPruningSchedule schedule{{0.5, 1}, {0.5, 1}};
  EXPECT_TRUE(fspClusterMetricSurelyAbove(64, 1.0, metricOfEvery, {4, 2}, &schedule));
  EXPECT_EQ(asked, (std::vector<int>{4, 2}));
  asked.clear();
  EXPECT_TRUE(fspClusterMetricSurelyAbove(64, 1.0, metricOfEvery, {4, 2}, &schedule));
  EXPECT_EQ(asked, (std::vector<int>{2})) << "every 4th rests after its bound of 0.025";
  asked.clear();
  EXPECT_FALSE(fspClusterMetricSurelyAbove(64, 2.0, metricOfEvery, {4, 2}, &schedule));
  EXPECT_EQ(asked, (std::vector<int>{4, 2}));
}

TEST_F(DemodMeasuresTest, CircularModeIsThePeakOfTheTriangleHistogram) {
  const double period = std::numbers::pi / 2;
  std::mt19937 random(8);
  std::normal_distribution<double> noise(0.0, 0.02);
  for (const double centre : {0.3, 1.5, 0.01}) {
    std::vector<double> values;
    for (int k = 0; k < 400; ++k) values.push_back(std::fmod(centre + noise(random) + period, period));
    // The definition: each value adds 16 - k to the bins k = 0 .. 15 away.
    std::vector<double> bins(64, 0.0);
    const double width = period / 64;
    for (const double v : values) {
      const int b = static_cast<int>(std::floor(v / width + 0.5));
      for (int k = -15; k <= 15; ++k) bins[((b + k) % 64 + 64) % 64] += 16 - std::abs(k);
    }
    int peak = static_cast<int>(std::max_element(bins.begin(), bins.end()) - bins.begin());
    if (peak >= 32) peak -= 64;
    EXPECT_DOUBLE_EQ(fspCircularMode(values.data(), static_cast<int>(values.size()), period), peak * width);
    // And it lies within a bin of the cluster centre (taken around the circle).
    const double mode = fspCircularMode(values.data(), static_cast<int>(values.size()), period);
    const double apart = std::remainder(mode - centre, period);
    EXPECT_LT(std::fabs(apart), 2 * width);
  }
}

TEST_F(DemodMeasuresTest, RotatedSquaredErrorIsTheDistanceAfterTheTurn) {
  std::mt19937 random(2);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  const int n = 257;
  std::vector<double> mI(n), mQ(n), rI(n), rQ(n);
  double expected = 0.0;
  const double phase = 0.7, step = -0.013;
  for (int k = 0; k < n; ++k) {
    mI[k] = uniform(random), mQ[k] = uniform(random), rI[k] = uniform(random), rQ[k] = uniform(random);
    const std::complex<double> turned =
        std::complex<double>(mI[k], mQ[k]) * std::polar(1.0, -(phase + k * step)) - std::complex<double>(rI[k], rQ[k]);
    expected += std::norm(turned);
  }
  EXPECT_NEAR(fspRotatedSquaredError(mI.data(), mQ.data(), rI.data(), rQ.data(), n, phase, step), expected,
              1e-9 * expected);
}

}  // namespace
}  // namespace fsp
