#include "cmn/point_search.h"

#include <algorithm>
#include <cstdlib>

namespace cmn {
namespace {

constexpr int32_t kMasked = -1;
constexpr int32_t kSums = -2;

struct Point {
  double value1 = 0.0;  // minimum side
  double value2 = 0.0;  // maximum side; kept when a pair reader leaves it
  int32_t flag = kMasked;
};

// Reads a point through the pair reader, else the single reader (both sides
// the same value), else as value 0, masked.
void readPair(const tavik::TPeakSeekData& data, int64_t index, Point& p) {
  if (data.PairCallback) {
    data.PairCallback(int32_t(index), p.value1, p.value2, p.flag);
  } else if (data.PointCallback) {
    data.PointCallback(int32_t(index), p.value1, p.flag);
    p.value2 = p.value1;
  } else {
    p.value1 = p.value2 = 0.0;
    p.flag = kMasked;
  }
}

// The indexes a reader answers from its data. The others all read as one
// value, masked, so they are counted instead of read: a bound far outside
// the data costs nothing.
struct Extent {
  int64_t size;  // < 0: no limit, every index is read
  double outsideValue = 0.0;
  int64_t clipFirst(int64_t first) const { return size < 0 ? first : std::max<int64_t>(first, 0); }
  int64_t clipLast(int64_t last) const { return size < 0 ? last : std::min<int64_t>(last, size - 1); }
  bool outside(int64_t index) const { return size >= 0 && (index < 0 || index >= size); }
};

// What readPair gives for an index outside the reader's data: the outside
// value, masked; a pair reader leaves the maximum as it was.
void readOutside(const tavik::TPeakSeekData& data, const Extent& extent, Point& p) {
  p.value1 = extent.outsideValue;
  p.flag = kMasked;
  if (!data.PairCallback) p.value2 = extent.outsideValue;
}

// Reads a point through the single reader; value 0, masked without one.
void readSingle(const tavik::TPeakSeekData& data, int64_t index, double& value, int32_t& flag) {
  value = 0.0;
  flag = kMasked;
  if (data.PointCallback) data.PointCallback(int32_t(index), value, flag);
}

struct Reduced {
  double min = 0.0, max = 0.0;
  int32_t mask = kMasked;
};

Reduced firstIndexOnly(const tavik::TPeakSeekData& data, int64_t index, const Extent& extent) {
  Point p;
  if (extent.outside(index)) {
    readOutside(data, extent, p);
  } else {
    readPair(data, index, p);
  }
  return {p.value1, p.value2, p.flag};
}

Reduced sums(const tavik::TPeakSeekData& data, int64_t first, int64_t last, const Extent& extent) {
  Reduced r{0.0, 0.0, 0};
  const int64_t lo = extent.clipFirst(first);
  const int64_t hi = extent.clipLast(last);
  // Each point outside adds its mask -1 and no value.
  const int64_t outside = (last - first + 1) - std::max<int64_t>(hi - lo + 1, 0);
  uint32_t maskSum = 0 - uint32_t(outside);  // wraps instead of overflowing
  Point p;
  for (int64_t i = lo; i <= hi; ++i) {
    readPair(data, i, p);
    maskSum += uint32_t(p.flag);
    if (p.flag == 0) {
      r.min += p.value1;
      r.max += p.value2;
    }
  }
  r.mask = int32_t(maskSum);
  return r;
}

// The first valid part starts the extremes (the last part read when none is
// valid); every later valid part widens them. A reader that does not advance
// ends the range. Parts outside the data are masked and read as 0: only the
// data's share of the range is read, and when nothing in it is valid and the
// range runs on past the data, a masked part outside ends it.
Reduced extremesByRange(const tavik::TPeakSeekData& data, int64_t wholeFirst, int64_t wholeLast,
                        const Extent& extent) {
  Reduced r;
  const int64_t lo = extent.clipFirst(wholeFirst);
  const int64_t hi = extent.clipLast(wholeLast);
  if (lo > hi) return r;
  int32_t first = int32_t(lo);
  int32_t last = int32_t(hi);
  bool started = false;
  while (first <= last) {
    const int32_t before = first;
    int32_t minIndex = -1, maxIndex = -1, flag = kMasked;
    double minValue = 0.0, maxValue = 0.0;
    data.RangeCallback(first, last, minIndex, maxIndex, minValue, maxValue, flag);
    if (!started) {
      r = {minValue, maxValue, flag};
      started = flag == 0;
    } else if (flag == 0) {
      r.min = std::min(r.min, minValue);
      r.max = std::max(r.max, maxValue);
    }
    if (first <= before) break;
  }
  if (!started && hi < wholeLast) r = Reduced{};
  return r;
}

// Points outside a buffer are masked: they never widen the extremes, and
// only when no point is valid does the last one read give the result.
Reduced extremesByPoint(const tavik::TPeakSeekData& data, int64_t first, int64_t last,
                        const Extent& extent) {
  const int64_t lo = extent.clipFirst(first);
  const int64_t hi = extent.clipLast(last);
  Point p;
  if (lo > hi) {
    readOutside(data, extent, p);
    return {p.value1, p.value2, p.flag};
  }
  int64_t i = lo;
  readPair(data, i, p);
  while (p.flag != 0 && i < hi) readPair(data, ++i, p);
  if (p.flag != 0 && hi < last) readOutside(data, extent, p);
  Reduced r{p.value1, p.value2, p.flag};
  for (++i; i <= hi; ++i) {
    readPair(data, i, p);
    if (p.flag == 0) {
      r.min = std::min(r.min, p.value1);
      r.max = std::max(r.max, p.value2);
    }
  }
  return r;
}

Reduced reduce(const tavik::TPeakSeekData& data, int32_t minMax, int64_t first, int64_t last,
               const Extent& extent) {
  if (first >= last || minMax == 0) return firstIndexOnly(data, first, extent);
  if (minMax == kSums) return sums(data, first, last, extent);
  if (data.RangeCallback) return extremesByRange(data, first, last, extent);
  return extremesByPoint(data, first, last, extent);
}

void store(const Reduced& r, int32_t k, double* dataMin, double* dataMax, int32_t* mask) {
  dataMin[k] = r.min;
  dataMax[k] = r.max;
  mask[k] = r.mask;
}

}  // namespace

tavik::TPeakSeekData BufferReader(int32_t n, const double* buffer, const int32_t* mask) {
  tavik::TPeakSeekData data;
  data.PointCallback = tavik::MaskedBufferPoints(n, buffer, mask);
  return data;
}

tavik::TPeakSeekData BufferPairReader(int32_t n, const double* minBuffer, const double* maxBuffer,
                                      const int32_t* mask) {
  tavik::TPeakSeekData data;
  data.PairCallback = [n, minBuffer, maxBuffer, mask](int32_t i, double& minValue,
                                                      double& maxValue, int32_t& flag) {
    if (i < 0 || i >= n) {
      minValue = 0.0;
      flag = kMasked;
      return;
    }
    minValue = minBuffer[i];
    maxValue = maxBuffer[i];
    flag = mask ? mask[i] : 0;
  };
  return data;
}

int32_t SearchPointsWithMask(const tavik::TPeakSeekData& data, int32_t p0, int32_t p1,
                             int32_t minMax, int32_t pointNum, const int32_t* points,
                             double* dataMin, double* dataMax, int32_t* mask, int64_t bufferSize,
                             double outsideValue) {
  if (pointNum <= 0) return 1;
  const Extent extent{bufferSize, outsideValue};
  if (p1 < p0) {
    if (p0 >= 0 && p0 < pointNum) {
      store(firstIndexOnly(data, points[p0], extent), p0, dataMin, dataMax, mask);
    }
    return 0;
  }
  p0 = std::max(p0, 0);
  p1 = std::min(p1, pointNum - 1);
  for (int32_t k = p0; k <= p1; ++k) {
    const int64_t first = points[k];
    const int64_t last = int64_t(points[k + 1]) - 1;
    store(reduce(data, minMax, first, last, extent), k, dataMin, dataMax, mask);
  }
  return 0;
}

namespace {

struct EdgeRule {
  bool rising;
  double threshold;
  bool reaches(double v) const { return rising ? v >= threshold : v <= threshold; }
  bool fallsBack(double v) const { return rising ? v < threshold : v > threshold; }
};

// Fast path: skips whole parts whose extreme stays short of the threshold.
// -1 when nothing qualifies.
int64_t edgeByRange(const tavik::TPeakSeekData& data, int32_t first, int32_t last,
                    const EdgeRule& rule) {
  while (first <= last) {
    const int32_t before = first;
    int32_t minIndex = -1, maxIndex = -1, flag = kMasked;
    double minValue = 0.0, maxValue = 0.0;
    data.RangeCallback(first, last, minIndex, maxIndex, minValue, maxValue, flag);
    if (first <= before) return -1;
    if (flag == 0 && rule.reaches(rule.rising ? maxValue : minValue)) {
      for (int64_t i = before; i < first; ++i) {
        double value;
        int32_t pointFlag;
        readSingle(data, i, value, pointFlag);
        if (pointFlag == 0 && rule.reaches(value)) return i;
      }
      return -1;
    }
  }
  return -1;
}

// Scans from n0 to n1 in steps of +1 or -1; -1 when nothing qualifies.
int64_t edgeByPoint(const tavik::TPeakSeekData& data, int64_t n0, int64_t n1, int64_t span,
                    const EdgeRule& rule) {
  const int64_t step = n1 >= n0 ? 1 : -1;
  auto within = [&](int64_t i) { return step > 0 ? i <= n1 : i >= n1; };
  int64_t i = n0;
  while (within(i)) {
    double value;
    int32_t flag;
    readSingle(data, i, value, flag);
    if (flag != 0 || !rule.reaches(value)) {
      i += step;
      continue;
    }
    // The candidate counts only when no valid point of its window falls back.
    int64_t restart = -1;
    for (int64_t j = i; j != i + step * span && within(j); j += step) {
      readSingle(data, j, value, flag);
      if (flag == 0 && rule.fallsBack(value)) {
        restart = j;
        break;
      }
    }
    if (restart < 0) return i;
    i = restart;
  }
  return -1;
}

}  // namespace

void SearchEdge(const tavik::TPeakSeekData& data, int32_t n0, int32_t n1, int32_t fall,
                double threshold, int32_t& edgeIndex, double& edge, int64_t bufferSize) {
  edgeIndex = -1;
  edge = 0.0;
  if (bufferSize >= 0) {
    // Masked points outside the buffer neither qualify nor fall back.
    const Extent extent{bufferSize};
    const bool forward = n1 >= n0;
    const int64_t from = forward ? extent.clipFirst(n0) : extent.clipLast(n0);
    const int64_t to = forward ? extent.clipLast(n1) : extent.clipFirst(n1);
    if (forward ? from > to : from < to) return;
    n0 = int32_t(from);
    n1 = int32_t(to);
  }
  const EdgeRule rule{fall >= 0, threshold};
  const int64_t span = std::llabs(int64_t(fall));
  const int64_t found = (n1 >= n0 && span <= 1 && data.RangeCallback)
                            ? edgeByRange(data, n0, n1, rule)
                            : edgeByPoint(data, n0, n1, std::max<int64_t>(span, 1), rule);
  if (found < 0) return;
  int32_t flag;
  readSingle(data, found, edge, flag);
  edgeIndex = int32_t(found);
}

}  // namespace cmn
