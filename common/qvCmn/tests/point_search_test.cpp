#include "cmn/point_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Buffer {
  std::vector<double> values;
  std::vector<int32_t> mask;
  int32_t size() const { return int32_t(values.size()); }
};

Buffer randomBuffer(int32_t n, unsigned seed, double maskedShare) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> value;
  std::bernoulli_distribution masked(maskedShare);
  Buffer b;
  for (int32_t i = 0; i < n; ++i) {
    b.values.push_back(value(rng));
    b.mask.push_back(masked(rng) ? 1 + int32_t(rng() % 3) : 0);
  }
  return b;
}

// A reader over the buffer that also offers a range reader: each call covers
// up to `chunk` points (fewer at the end) and reports their extremes, valid
// when any of them is.
tavik::TPeakSeekData withRangeReader(const Buffer& b, int32_t chunk) {
  tavik::TPeakSeekData data = cmn::BufferReader(b.size(), b.values.data(), b.mask.data());
  data.RangeCallback = [&b, chunk](int32_t& index, int32_t& last, int32_t& minIndex,
                                   int32_t& maxIndex, double& minValue, double& maxValue,
                                   int32_t& flag) {
    const int32_t end = std::min(last, index + chunk - 1);
    flag = -1;
    for (int32_t i = index; i <= end; ++i) {
      if (i < 0 || i >= b.size() || b.mask[i] != 0) continue;
      if (flag != 0 || b.values[i] < minValue) minValue = b.values[i], minIndex = i;
      if (flag != 0 || b.values[i] > maxValue) maxValue = b.values[i], maxIndex = i;
      flag = 0;
    }
    index = end + 1;
  };
  return data;
}

struct Reduced {
  std::vector<double> min, max;
  std::vector<int32_t> mask;
  int32_t result;
};

Reduced reduce(const tavik::TPeakSeekData& data, int32_t p0, int32_t p1, int32_t minMax,
               const std::vector<int32_t>& points) {
  const int32_t n = int32_t(points.size()) - 1;
  Reduced r{std::vector<double>(size_t(n), -99.0), std::vector<double>(size_t(n), -99.0),
            std::vector<int32_t>(size_t(n), -99), 0};
  r.result = cmn::SearchPointsWithMask(data, p0, p1, minMax, n, points.data(), r.min.data(),
                                       r.max.data(), r.mask.data());
  return r;
}

TEST(SearchPointsWithMask, TwoPointsOfFourValues) {
  const std::vector<double> v = {1, 5, 2, 3, 9, 0, 7, 4};
  const Reduced r = reduce(cmn::BufferReader(8, v.data(), nullptr), 0, 1, 1, {0, 4, 8});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.min, (std::vector<double>{1, 0}));
  EXPECT_EQ(r.max, (std::vector<double>{5, 9}));
  EXPECT_EQ(r.mask, (std::vector<int32_t>{0, 0}));
}

TEST(SearchPointsWithMask, NoPointsMeansNothingDone) {
  const std::vector<double> v = {1, 2};
  double min = -99, max = -99;
  int32_t mask = -99;
  const int32_t points[] = {0, 2};
  EXPECT_EQ(cmn::SearchPointsWithMask(cmn::BufferReader(2, v.data(), nullptr), 0, 0, 1, 0, points,
                                      &min, &max, &mask),
            1);
  EXPECT_EQ(mask, -99);
}

TEST(SearchPointsWithMask, RangeReaderGivesThePointByPointResult) {
  const Buffer b = randomBuffer(1000, 11, 0.4);
  std::vector<int32_t> points = {0};
  std::mt19937 rng(5);
  while (points.back() < 1000) points.push_back(std::min(1000, points.back() + int32_t(rng() % 9)));
  const tavik::TPeakSeekData plain = cmn::BufferReader(b.size(), b.values.data(), b.mask.data());
  const Reduced expected = reduce(plain, 0, 1 << 20, 1, points);
  for (int32_t chunk : {1, 3, 64}) {
    const Reduced got = reduce(withRangeReader(b, chunk), 0, 1 << 20, 1, points);
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      if (expected.mask[k] != 0) {
        EXPECT_NE(got.mask[k], 0) << "point " << k;  // masked either way
        continue;
      }
      EXPECT_EQ(got.mask[k], 0) << "point " << k;
      EXPECT_EQ(got.min[k], expected.min[k]) << "point " << k << " chunk " << chunk;
      EXPECT_EQ(got.max[k], expected.max[k]) << "point " << k << " chunk " << chunk;
    }
  }
}

TEST(SearchPointsWithMask, StuckRangeReaderEndsThePoint) {
  tavik::TPeakSeekData data;
  int calls = 0;
  data.RangeCallback = [&calls](int32_t&, int32_t&, int32_t&, int32_t&, double& minValue,
                                double& maxValue, int32_t& flag) {
    ++calls;
    minValue = 1, maxValue = 2, flag = 0;
  };
  const Reduced r = reduce(data, 0, 0, 1, {0, 10});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r.min[0], 1);
  EXPECT_EQ(r.max[0], 2);
}

TEST(SearchPointsWithMask, TwoBufferReaderTakesMinimumAndMaximumApart) {
  const std::vector<double> lows = {1, -4, 2, 0};
  const std::vector<double> highs = {3, 8, 6, 5};
  const std::vector<int32_t> mask = {0, 1, 0, 0};
  const Reduced r =
      reduce(cmn::BufferPairReader(4, lows.data(), highs.data(), mask.data()), 0, 1, 1, {0, 2, 4});
  EXPECT_EQ(r.min, (std::vector<double>{1, 0}));
  EXPECT_EQ(r.max, (std::vector<double>{3, 6}));
}

TEST(SearchEdge, StuckRangeReaderEndsTheSearch) {
  const Buffer b{{0, 5}, {0, 0}};
  tavik::TPeakSeekData data = cmn::BufferReader(2, b.values.data(), b.mask.data());
  data.RangeCallback = [](int32_t&, int32_t&, int32_t&, int32_t&, double&, double&,
                          int32_t& flag) { flag = -1; };
  int32_t index = 7;
  double edge = 7;
  cmn::SearchEdge(data, 0, 1, 0, 1.0, index, edge);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(edge, 0.0);
}

TEST(SearchEdge, RangeReaderGivesThePointByPointResult) {
  const Buffer b = randomBuffer(500, 3, 0.3);
  const tavik::TPeakSeekData plain = cmn::BufferReader(b.size(), b.values.data(), b.mask.data());
  for (int32_t fall : {0, 1, -1}) {
    for (double threshold : {-2.5, 0.0, 1.5, 2.2, 9.0}) {
      for (int32_t n0 : {0, 17, 250}) {
        int32_t expectedIndex = 0, index = 0;
        double expectedEdge = 0, edge = 0;
        cmn::SearchEdge(plain, n0, 480, fall, threshold, expectedIndex, expectedEdge);
        for (int32_t chunk : {1, 7, 100}) {
          cmn::SearchEdge(withRangeReader(b, chunk), n0, 480, fall, threshold, index, edge);
          EXPECT_EQ(index, expectedIndex) << fall << " " << threshold << " " << n0 << " " << chunk;
          EXPECT_EQ(edge, expectedEdge);
        }
      }
    }
  }
}

}  // namespace
