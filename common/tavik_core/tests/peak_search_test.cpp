#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tavik/peak_search.h"

namespace {

std::vector<int32_t> PointArray(int32_t start, int32_t span, int32_t count) {
  std::vector<int32_t> points(size_t(count) + 1, 77);
  tavik::MakePointArray(start, span, count, points.data());
  return points;
}

TEST(MakePointArray, SpreadsIndexesOverColumns) {
  const int32_t big = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t start, span, count;
    std::vector<int32_t> expected;
  } cases[] = {
      {10, 100, 4, {10, 35, 60, 85, 110}},
      {0, 3, 4, {0, 0, 1, 2, 3}},
      {5, 4, 4, {5, 6, 7, 8, 9}},
      {0, -10, 4, {0, -3, -5, -8, -10}},
      {5, 0, 3, {0, 0, 0, 0}},
      {5, 7, 0, {0}},
      {big - 10, 100, 2, {0, 0, 0}},  // end bound overflows: all zero
      {0, big, 1, {0, big}},
      // The exact quotient: 7 * 118 / 14 is 59 although 7 * (118 / 14)
      // lands just below it in long double.
      {0, 118, 14, {0, 8, 16, 25, 33, 42, 50, 59, 67, 75, 84, 92, 101, 109, 118}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PointArray(c.start, c.span, c.count), c.expected)
        << c.start << " " << c.span << " " << c.count;
}

struct MinMaxResult {
  int32_t minIndex = 99, maxIndex = 99;
  double minValue = 99, maxValue = 99;
  bool operator==(const MinMaxResult&) const = default;
};

MinMaxResult BufferMinMax(const std::vector<double>& v, const std::vector<int32_t>& mask,
                          int32_t start, int32_t end) {
  MinMaxResult r;
  tavik::MaskedBufGetMinMax(int32_t(v.size()), v.data(), mask.empty() ? nullptr : mask.data(),
                            start, end, r.minIndex, r.maxIndex, r.minValue, r.maxValue);
  return r;
}

TEST(SearchMinMax, MaskedBuffers) {
  std::vector<double> v = {4, 1, 9, 1, 9, 0, 3, 2, 5, 6};
  std::vector<int32_t> onlySeven(10, 1);
  onlySeven[7] = 0;
  EXPECT_EQ(BufferMinMax(v, onlySeven, 0, 9), (MinMaxResult{7, 7, 2, 2}));
  EXPECT_EQ(BufferMinMax(v, std::vector<int32_t>(10, -1), 0, 9), (MinMaxResult{-1, -1, 0, 0}));
  EXPECT_EQ(BufferMinMax(v, {}, 0, 4), (MinMaxResult{1, 2, 1, 9}));  // first of equal extremes
  EXPECT_EQ(BufferMinMax(v, {}, -5, 20), (MinMaxResult{5, 2, 0, 9}));
  EXPECT_EQ(BufferMinMax(v, {}, 6, 5), (MinMaxResult{-1, -1, 0, 0}));
  EXPECT_EQ(BufferMinMax(v, {}, 12, 20), (MinMaxResult{-1, -1, 0, 0}));
  // The whole 32-bit range: only the buffer's points count (and it is quick).
  EXPECT_EQ(BufferMinMax(v, {}, std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max()),
            (MinMaxResult{5, 2, 0, 9}));
  MinMaxResult untouched;
  tavik::MaskedBufGetMinMax(0, v.data(), nullptr, 0, 9, untouched.minIndex, untouched.maxIndex,
                            untouched.minValue, untouched.maxValue);
  EXPECT_EQ(untouched, MinMaxResult{});
}

TEST(SearchMinMax, WithoutCallbacksEveryPointIsMasked) {
  tavik::TPeakSeekData data;
  MinMaxResult r;
  tavik::SearchMinMax(data, std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<int32_t>::max(), r.minIndex, r.maxIndex, r.minValue,
                      r.maxValue);
  EXPECT_EQ(r, (MinMaxResult{-1, -1, 0, 0}));
}

TEST(SearchMinMax, RangeCallbackConsumesChunks) {
  // Chunks of three points; chunk starting at 3 is masked.
  std::vector<double> v = {5, 2, 8, -9, 20, 1, 4, 8, 0, 3};
  std::vector<int32_t> starts;
  tavik::TPeakSeekData data;
  data.RangeCallback = [&](int32_t& index, int32_t& last, int32_t& minIndex, int32_t& maxIndex,
                           double& minValue, double& maxValue, int32_t& flag) {
    starts.push_back(index);
    int32_t stop = std::min(index + 2, last);
    minIndex = maxIndex = index;
    for (int32_t i = index; i <= stop; ++i) {
      if (v[size_t(i)] < v[size_t(minIndex)]) minIndex = i;
      if (v[size_t(i)] > v[size_t(maxIndex)]) maxIndex = i;
    }
    minValue = v[size_t(minIndex)];
    maxValue = v[size_t(maxIndex)];
    flag = index == 3 ? 1 : 0;
    index = stop + 1;
  };
  MinMaxResult r;
  tavik::SearchMinMax(data, 0, 9, r.minIndex, r.maxIndex, r.minValue, r.maxValue);
  EXPECT_EQ(r, (MinMaxResult{8, 2, 0, 8}));  // 8 at index 7 does not replace index 2
  EXPECT_EQ(starts, (std::vector<int32_t>{0, 3, 6, 9}));
}

TEST(SearchMinMax, RangeCallbackThatDoesNotAdvanceEndsTheSearch) {
  int calls = 0;
  tavik::TPeakSeekData data;
  data.RangeCallback = [&](int32_t&, int32_t&, int32_t& minIndex, int32_t& maxIndex,
                           double& minValue, double& maxValue, int32_t& flag) {
    ++calls;
    minIndex = maxIndex = 4;
    minValue = maxValue = 1.5;
    flag = 0;
  };
  MinMaxResult r;
  tavik::SearchMinMax(data, 0, 100, r.minIndex, r.maxIndex, r.minValue, r.maxValue);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r, (MinMaxResult{4, 4, 1.5, 1.5}));
}

TEST(SearchMinMax, PairBuffers) {
  std::vector<double> low = {3, 1, 2, 1}, high = {4, 5, 9, 9};
  std::vector<int32_t> mask = {0, 0, 0, 0};
  MinMaxResult r;
  tavik::MaskedBuf2GetMinMax(4, low.data(), high.data(), mask.data(), 0, 3, r.minIndex,
                             r.maxIndex, r.minValue, r.maxValue);
  EXPECT_EQ(r, (MinMaxResult{1, 2, 1, 9}));
}

struct Peaks {
  std::vector<int32_t> indexes;
  std::vector<double> values;
};

Peaks BufferPeaks(const std::vector<double>& v, const std::vector<int32_t>& mask, int32_t start,
                  int32_t end, int32_t separation, int32_t count) {
  Peaks p{std::vector<int32_t>(size_t(count), 55), std::vector<double>(size_t(count), 0)};
  tavik::MaskedBufGetPeaks(int32_t(v.size()), v.data(), mask.empty() ? nullptr : mask.data(),
                           start, end, separation, count, p.indexes.data(), p.values.data());
  return p;
}

TEST(SearchPeaks, EqualNeighboursGiveOnePeak) {
  Peaks p = BufferPeaks({1, 5, 5, 1}, {}, 0, 3, 1, 3);
  EXPECT_EQ(p.indexes, (std::vector<int32_t>{2, -1, -1}));
  EXPECT_EQ(p.values[0], 5);
}

TEST(SearchPeaks, SeparationBounds) {
  std::vector<double> v = {1, 3, 2, 4, 0};
  std::vector<int32_t> mask = {0, 0, 1, 0, 0};
  Peaks every = BufferPeaks(v, mask, 0, 4, 0, 5);
  EXPECT_EQ(every.indexes, (std::vector<int32_t>{3, 1, 0, 4, -1}));
  EXPECT_EQ(BufferPeaks(v, {}, 0, 4, 5, 2).indexes, (std::vector<int32_t>{-1, -1}));
  EXPECT_EQ(BufferPeaks(v, {}, 3, 2, 0, 2).indexes, (std::vector<int32_t>{-1, -1}));
  EXPECT_EQ(BufferPeaks(v, {}, 0, 4, -1, 2).indexes, (std::vector<int32_t>{-1, -1}));
  // Separation equal to the range length is still searched.
  EXPECT_EQ(BufferPeaks(v, {}, 0, 4, 4, 2).indexes, (std::vector<int32_t>{3, -1}));
}

TEST(SearchPeaks, HigherLaterPeakComesFirst) {
  Peaks p = BufferPeaks({0, 2, 0, 0, 7, 0}, {}, 0, 5, 1, 2);
  EXPECT_EQ(p.indexes, (std::vector<int32_t>{4, 1}));
  EXPECT_EQ(p.values, (std::vector<double>{7, 2}));
  // Only the highest kept when one place is asked for.
  EXPECT_EQ(BufferPeaks({0, 2, 0, 0, 7, 0, 3}, {}, 0, 6, 1, 1).indexes,
            (std::vector<int32_t>{4}));
}

TEST(SearchPeaks, MaskedPointsNeitherPeakNorHide) {
  // The 9 is masked: it is no peak, and the 3 beside it still is one.
  Peaks p = BufferPeaks({1, 3, 9, 2, 1}, {0, 0, 1, 0, 0}, 0, 4, 1, 3);
  EXPECT_EQ(p.indexes, (std::vector<int32_t>{1, 3, -1}));
  // A masked edge point masks its edge fill (5 - 1 would hide the 3).
  EXPECT_EQ(BufferPeaks({5, 3, 1}, {1, 0, 0}, 0, 2, 2, 1).indexes, (std::vector<int32_t>{1}));
  // An edge point is a peak over its edge fill.
  EXPECT_EQ(BufferPeaks({5, 3, 1}, {}, 0, 2, 2, 2).indexes, (std::vector<int32_t>{0, -1}));
}

TEST(SearchPeaks, RangesBeyondTheBufferGiveTheBuffersPeaks) {
  // Equal values: which one wins depends on ring slots, i.e. on the start.
  std::vector<double> v = {1, 5, 5, 1, 0, 5, 0};
  const int32_t lowest = std::numeric_limits<int32_t>::min();
  const int32_t highest = std::numeric_limits<int32_t>::max();
  for (int32_t start : {-1, -2, -3, -4, -5, -6, lowest, lowest + 1, lowest + 2}) {
    Peaks far = BufferPeaks(v, {}, start, highest, 1, 3);
    // The generic search over a short range with the same start modulo 3.
    int32_t nearStart = static_cast<int32_t>(-1 - ((-1 - int64_t(start)) % 3));
    tavik::TPeakSeekData data;
    data.PointCallback = [&](int32_t index, double& value, int32_t& flag) {
      bool inside = index >= 0 && index < int32_t(v.size());
      value = inside ? v[size_t(index)] : 0;
      flag = inside ? 0 : -1;
    };
    Peaks near{std::vector<int32_t>(3), std::vector<double>(3)};
    tavik::SearchPeaks(data, nearStart, 8, 1, 3, near.indexes.data(), near.values.data());
    EXPECT_EQ(far.indexes, near.indexes) << start;
    EXPECT_EQ(far.values, near.values) << start;
  }
  EXPECT_EQ(BufferPeaks(v, {}, lowest, highest, 1, 3).indexes.size(), 3u);
}

TEST(SearchPeaks, CountBelowOneTouchesNothing) {
  int32_t index = 55;
  double value = 1.25;
  std::vector<double> v = {1, 2, 1};
  tavik::MaskedBufGetPeaks(3, v.data(), nullptr, 0, 2, 1, 0, &index, &value);
  EXPECT_EQ(index, 55);
  EXPECT_EQ(value, 1.25);
}

TEST(SearchPeaks, ReadsOnlyThroughPointCallback) {
  tavik::TPeakSeekData data;
  int calls = 0;
  data.PairCallback = [&](int32_t, double&, double&, int32_t&) { ++calls; };
  int32_t index = 55;
  double value = 0;
  tavik::SearchPeaks(data, 0, 10, 1, 1, &index, &value);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(index, -1);
}

}  // namespace
