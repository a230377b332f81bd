/*
 * Checks SearchPointsWithMask and SearchEdge partly on small cases with known numbers, partly by
 * running one request two ways and comparing: through a point reader and a range reader, or with
 * and without a stated buffer size. The helpers build the buffers, wrap them in readers and
 * collect the outputs in vectors. Readers also notes the indexes asked for, which shows whether
 * bounds far outside the buffer are walked. Random data comes from fixed seeds, so a failure can
 * be repeated.
 */
#include "cmn/point_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

namespace {

struct Buffer {
  std::vector<double> values;
  // 0 marks a valid point, other values a masked one. It has one entry for each value.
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
    // Masked points get 1, 2 or 3, so code that looks for one particular mask value would be
    // noticed.
    b.mask.push_back(masked(rng) ? 1 + int32_t(rng() % 3) : 0);
  }
  return b;
}

// A reader over the buffer that also offers a range reader: each call covers
// up to `chunk` points (fewer at the end) and reports their extremes, valid
// when any of them is.
tavik::TPeakSeekData withRangeReader(const Buffer& b, int32_t chunk) {
  // The point reader is kept beside the range reader: SearchEdge needs it to find the exact index
  // inside a part whose extreme reaches the threshold.
  tavik::TPeakSeekData data = cmn::BufferReader(b.size(), b.values.data(), b.mask.data());
  // Holds the buffer by reference, so the buffer must outlive the reader.
  data.RangeCallback = [&b, chunk](int32_t& index, int32_t& last, int32_t& minIndex,
                                   int32_t& maxIndex, double& minValue, double& maxValue,
                                   int32_t& flag) {
    // With chunk 3, index 4 and last 20 the part is 4 to 6, and the next call starts at 7.
    const int32_t end = std::min(last, index + chunk - 1);
    flag = -1;
    for (int32_t i = index; i <= end; ++i) {
      if (i < 0 || i >= b.size() || b.mask[i] != 0) continue;
      // A flag other than 0 means no valid point so far, so the first one sets both extremes. The
      // flag may change only after both lines, or the maximum would be compared with a value that
      // was never read.
      if (flag != 0 || b.values[i] < minValue) minValue = b.values[i], minIndex = i;
      if (flag != 0 || b.values[i] > maxValue) maxValue = b.values[i], maxIndex = i;
      flag = 0;
    }
    // Moving the index past the part keeps the search going; the searches stop at a reader that
    // leaves it in place.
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
  // Point k covers points[k] to points[k + 1] - 1, so n points need n + 1 borders.
  const int32_t n = int32_t(points.size()) - 1;
  // -99 makes an entry that was not written easy to recognise.
  Reduced r{std::vector<double>(size_t(n), -99.0), std::vector<double>(size_t(n), -99.0),
            std::vector<int32_t>(size_t(n), -99), 0};
  r.result = cmn::SearchPointsWithMask(data, p0, p1, minMax, n, points.data(), r.min.data(),
                                       r.max.data(), r.mask.data());
  return r;
}

TEST(SearchPointsWithMask, TwoPointsOfFourValues) {
  const std::vector<double> v = {1, 5, 2, 3, 9, 0, 7, 4};
  // The first point covers 1, 5, 2, 3 and the second 9, 0, 7, 4. Without a mask all values are
  // valid.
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
  // The point count is 0, so the call returns 1 before it stores anything.
  EXPECT_EQ(cmn::SearchPointsWithMask(cmn::BufferReader(2, v.data(), nullptr), 0, 0, 1, 0, points,
                                      &min, &max, &mask),
            1);
  EXPECT_EQ(mask, -99);
}

TEST(SearchPointsWithMask, RangeReaderGivesThePointByPointResult) {
  const Buffer b = randomBuffer(1000, 11, 0.4);
  std::vector<int32_t> points = {0};
  // Steps are 0 to 8. A step of 0 gives two equal borders, and for such a point only the value at
  // its first index is read.
  std::mt19937 rng(5);
  while (points.back() < 1000) points.push_back(std::min(1000, points.back() + int32_t(rng() % 9)));
  const tavik::TPeakSeekData plain = cmn::BufferReader(b.size(), b.values.data(), b.mask.data());
  // The last point asked for is far too high on purpose; it is lowered to the last one that
  // exists.
  const Reduced expected = reduce(plain, 0, 1 << 20, 1, points);
  // Parts of a single value, parts that may end inside a point, and parts longer than a whole
  // point.
  for (int32_t chunk : {1, 3, 64}) {
    const Reduced got = reduce(withRangeReader(b, chunk), 0, 1 << 20, 1, points);
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      // When nothing in a point is valid, the range reader reports -1 while the buffer's masks are
      // 1 to 3. Only "not 0" is compared, and the extremes are left out.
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
  // Leaves the index where it was. The loop must stop after this call instead of repeating it
  // forever, and still keep the valid result it got.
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
  // The masked index 1 would have given -4 and 8. Without it the first point has 1 and 3; the
  // second has minimum 0 from index 3 and maximum 6 from index 2.
  EXPECT_EQ(r.min, (std::vector<double>{1, 0}));
  EXPECT_EQ(r.max, (std::vector<double>{3, 6}));
}

TEST(SearchEdge, StuckRangeReaderEndsTheSearch) {
  const Buffer b{{0, 5}, {0, 0}};
  tavik::TPeakSeekData data = cmn::BufferReader(2, b.values.data(), b.mask.data());
  data.RangeCallback = [](int32_t&, int32_t&, int32_t&, int32_t&, double&, double&,
                          int32_t& flag) { flag = -1; };
  // The outputs start at 7 to show that they are reset. The value 5 at index 1 would reach the
  // threshold, but a stuck range reader ends the search without falling back to single points.
  int32_t index = 7;
  double edge = 7;
  cmn::SearchEdge(data, 0, 1, 0, 1.0, index, edge);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(edge, 0.0);
}

TEST(SearchEdge, RangeReaderGivesThePointByPointResult) {
  const Buffer b = randomBuffer(500, 3, 0.3);
  const tavik::TPeakSeekData plain = cmn::BufferReader(b.size(), b.values.data(), b.mask.data());
  // 0 and 1 search for a rising edge, -1 for a falling one. The range reader is used only for
  // these spans of at most one point and only forwards, so a larger fall would not test it.
  for (int32_t fall : {0, 1, -1}) {
    // 9.0 is far outside what 500 normal values reach: a rising search finds nothing, a falling
    // one stops at the first valid point.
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

// Buffer readers over a 10-point buffer with two masked points, one reading
// single values, one minimum/maximum pairs, each noting the indexes it reads.
struct Readers {
  // The masked -6 at index 7 is the lowest value of all, so a search that ignored the mask would
  // give a wrong minimum.
  Buffer b{{3, -1, 4, 1, -5, 9, 2, -6, 5, 3}, {0, 0, 2, 0, 0, 0, 0, 1, 0, 0}};
  std::vector<double> highs{7, 8, 6, 10, 0, 12, 5, 4, 11, 3};
  std::vector<int64_t> seen;

  tavik::TPeakSeekData single() {
    tavik::TPeakSeekData data;
    // The lambda notes indexes through `this`, so the Readers object must stay in place while its
    // reader is in use.
    data.PointCallback = [this, inner = cmn::BufferReader(b.size(), b.values.data(), b.mask.data())
                                            .PointCallback](int32_t i, double& value, int32_t& flag) {
      seen.push_back(i);
      inner(i, value, flag);
    };
    return data;
  }
  tavik::TPeakSeekData pair() {
    tavik::TPeakSeekData data;
    data.PairCallback =
        [this, inner = cmn::BufferPairReader(b.size(), b.values.data(), highs.data(), b.mask.data())
                           .PairCallback](int32_t i, double& low, double& high, int32_t& flag) {
          seen.push_back(i);
          inner(i, low, high, flag);
        };
    return data;
  }
  bool readOnlyTheBuffer() const {
    // True when nothing was read, which is right for points wholly outside the buffer.
    return std::all_of(seen.begin(), seen.end(), [this](int64_t i) { return i >= 0 && i < b.size(); });
  }
};

Reduced reduceBounded(const tavik::TPeakSeekData& data, int32_t minMax, const std::vector<int32_t>& points,
                      int32_t bufferSize) {
  const int32_t n = int32_t(points.size()) - 1;
  Reduced r{std::vector<double>(size_t(n), -99.0), std::vector<double>(size_t(n), -99.0),
            std::vector<int32_t>(size_t(n), -99), 0};
  // A bufferSize below 0 sets no limit and every index goes to the reader; 10 cuts the reading to
  // indexes 0 to 9.
  r.result = cmn::SearchPointsWithMask(data, 0, n - 1, minMax, n, points.data(), r.min.data(), r.max.data(),
                                       r.mask.data(), bufferSize);
  return r;
}

TEST(SearchPointsWithMask, PointsOutsideABufferAreCountedNotRead) {
  // Reading every index and counting the outside ones give the same result.
  const std::vector<std::vector<int32_t>> pointSets = {
      {-25, -3, 4, 10, 40}, {-30, -20, 2, 3, 15, 23}, {12, 20, 30}, {-8, -1, 1}, {7, 8, 9, 14}, {2, 2, 3}};
  for (bool pairs : {false, true}) {
    // 0 takes the first index only, 1 the extremes, -2 the sums. With -2 the point from -3 to 3
    // has mask -1: three indexes outside add -3, and index 2 adds its own 2.
    for (int32_t minMax : {0, 1, -2}) {
      for (const auto& points : pointSets) {
        Readers walked, counted;
        const Reduced expected = reduceBounded(pairs ? walked.pair() : walked.single(), minMax, points, -1);
        const Reduced r = reduceBounded(pairs ? counted.pair() : counted.single(), minMax, points, 10);
        const std::string label = std::to_string(pairs) + " " + std::to_string(minMax) + " from " +
                                  std::to_string(points.front());
        EXPECT_EQ(r.min, expected.min) << label;
        EXPECT_EQ(r.max, expected.max) << label;
        EXPECT_EQ(r.mask, expected.mask) << label;
        EXPECT_TRUE(counted.readOnlyTheBuffer()) << label;
      }
    }
  }
}

// The borders span nearly the whole int32_t range, so walking them would take about 2^32 reads.
// The extremes must equal those of the borders 0, 5, 10, because masked points outside never widen
// them.
TEST(SearchPointsWithMask, BoundsAtTheIntegerLimitsReadOnlyTheBuffer) {
  for (bool pairs : {false, true}) {
    for (int32_t minMax : {1, -2}) {
      Readers inRange, extreme;
      const Reduced expected = reduceBounded(pairs ? inRange.pair() : inRange.single(), minMax, {0, 5, 10}, 10);
      const Reduced r =
          reduceBounded(pairs ? extreme.pair() : extreme.single(), minMax, {INT_MIN, 5, INT_MAX}, 10);
      EXPECT_EQ(r.min, expected.min);
      EXPECT_EQ(r.max, expected.max);
      if (minMax == -2) {
        // Each point outside adds its mask -1: 2^31 before the buffer,
        // 2^31 - 11 after it (INT_MAX is the end, not a member).
        const uint32_t before = 0x80000000u, after = 0x80000000u - 11u;
        // The subtraction is unsigned because the search lets its mask sum wrap. The buffer's own
        // masks add up to 2 and 1, which gives -2147483646 and -2147483636.
        EXPECT_EQ(r.mask, (std::vector<int32_t>{int32_t(uint32_t(expected.mask[0]) - before),
                                                int32_t(uint32_t(expected.mask[1]) - after)}));
      } else {
        EXPECT_EQ(r.mask, expected.mask);
      }
      EXPECT_TRUE(extreme.readOnlyTheBuffer());
      // Both points together read each of the ten indexes at most once.
      EXPECT_LE(extreme.seen.size(), 10u);
    }
  }
}

TEST(SearchEdge, BoundsOutsideABufferGiveTheInRangeResultAndReadOnlyTheBuffer) {
  // The reference walks every index of its bounds: the same bounds when they
  // are near, else the buffer's part of them plus a few points outside.
  struct Case {
    int32_t n0, n1, inN0, inN1;
  };
  // Forward and backward searches across the whole buffer, then bounds that leave it on one side.
  // The last two miss it entirely, before and behind, and must give index -1 and edge 0.
  const Case cases[] = {
      {INT_MIN, INT_MAX, -2, 12}, {INT_MAX, INT_MIN, 12, -2}, {-4, 6, -4, 6},
      {15, 3, 15, 3},             {INT_MIN, -1, -3, -1},       {INT_MAX, 10, 12, 10},
  };
  for (const Case& c : cases) {
    // With 3 and threshold 2.5, searching forward, the 3 at index 0 is dropped because -1 follows,
    // and the 9 at index 5 because 2 follows. The 5 at index 8 stands: 3 follows it, and index 10
    // is masked or cut off.
    for (int32_t fall : {0, 1, -1, 3, -3}) {
      // A falling search for -5.5 could only stop at the masked -6, and a rising one for 20.0 has
      // no value to find, so "nothing found" is covered both ways.
      for (double threshold : {-5.5, 2.5, 8.0, 20.0}) {
        Readers inRange, outside;
        int32_t expectedIndex = 0, index = 0;
        double expectedEdge = 0, edge = 0;
        cmn::SearchEdge(inRange.single(), c.inN0, c.inN1, fall, threshold, expectedIndex, expectedEdge);
        cmn::SearchEdge(outside.single(), c.n0, c.n1, fall, threshold, index, edge, 10);
        EXPECT_EQ(index, expectedIndex) << c.n0 << " " << c.n1 << " " << fall << " " << threshold;
        EXPECT_EQ(edge, expectedEdge);
        EXPECT_TRUE(outside.readOnlyTheBuffer());
      }
    }
  }
}

}  // namespace
