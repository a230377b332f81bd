#include "tavik/peak_search.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "tavik/rounding.h"

namespace tavik {
namespace {

struct Point {
  double value = 0;
  int32_t flag = -1;
};

// One point through PairCallback, or PointCallback as minimum = maximum.
void ReadPair(const TPeakSeekData& data, int32_t index, double& low, double& high,
              int32_t& flag) {
  low = high = 0;
  flag = -1;
  if (data.PairCallback) {
    data.PairCallback(index, low, high, flag);
  } else if (data.PointCallback) {
    data.PointCallback(index, low, flag);
    high = low;
  }
}

Point ReadPoint(const TPeakSeekData& data, int64_t index) {
  Point p;
  if (data.PointCallback && index >= std::numeric_limits<int32_t>::min() &&
      index <= std::numeric_limits<int32_t>::max())
    data.PointCallback(static_cast<int32_t>(index), p.value, p.flag);
  return p;
}

// Running minimum and maximum; the first valid report sets both, later ones
// replace only a strictly smaller minimum or larger maximum.
struct MinMax {
  int32_t& minIndex;
  int32_t& maxIndex;
  double& minValue;
  double& maxValue;
  bool found = false;

  void Report(int32_t lowIndex, int32_t highIndex, double low, double high) {
    if (!found) {
      found = true;
      minIndex = lowIndex;
      maxIndex = highIndex;
      minValue = low;
      maxValue = high;
      return;
    }
    if (minValue > low) {
      minIndex = lowIndex;
      minValue = low;
    }
    if (maxValue < high) {
      maxIndex = highIndex;
      maxValue = high;
    }
  }
};

}  // namespace

void SearchMinMax(const TPeakSeekData& data, int32_t start, int32_t end, int32_t& minIndex,
                  int32_t& maxIndex, double& minValue, double& maxValue) {
  minIndex = maxIndex = -1;
  minValue = maxValue = 0;
  MinMax result{minIndex, maxIndex, minValue, maxValue};
  if (data.RangeCallback) {
    int32_t index = start, last = end;
    while (index <= last) {
      const int32_t before = index;
      int32_t lowIndex = -1, highIndex = -1, flag = -1;
      double low = 0, high = 0;
      data.RangeCallback(index, last, lowIndex, highIndex, low, high, flag);
      if (flag == 0) result.Report(lowIndex, highIndex, low, high);
      if (index <= before) break;  // a callback that does not advance ends the search
    }
    return;
  }
  if (!data.PairCallback && !data.PointCallback) return;  // every point reads as masked
  for (int64_t i = start; i <= end; ++i) {
    double low, high;
    int32_t flag;
    ReadPair(data, static_cast<int32_t>(i), low, high, flag);
    if (flag == 0) result.Report(static_cast<int32_t>(i), static_cast<int32_t>(i), low, high);
  }
}

void SearchPeaks(const TPeakSeekData& data, int32_t start, int32_t end, int32_t separation,
                 int32_t count, int32_t* indexes, double* values) {
  if (count < 1) return;
  std::fill(indexes, indexes + count, -1);
  if (end < start || separation < 0 || int64_t(end) - start < separation) return;

  // A window of 2S + 1 points in a ring; points outside start..end are edge
  // fill one unit below the edge point, carrying its flag.
  const int64_t s = separation;
  const int64_t width = 2 * s + 1;
  std::vector<Point> ring(static_cast<size_t>(width));
  Point leftFill = ReadPoint(data, start);
  Point rightFill = ReadPoint(data, end);
  leftFill.value -= 1.0;
  rightFill.value -= 1.0;
  for (int64_t i = 0; i < s; ++i) ring[size_t(i)] = leftFill;
  for (int64_t i = 0; i < s; ++i) ring[size_t(s + i)] = ReadPoint(data, start + i);

  int64_t candidate = s;
  int64_t next = (2 * s) % width;
  int32_t slot = 0;  // result entry to fill next
  for (int64_t p = start; p <= end; ++p) {
    ring[size_t(next)] = p + s > end ? rightFill : ReadPoint(data, p + s);
    const Point& c = ring[size_t(candidate)];
    if (c.flag == 0) {
      bool peak = true;
      for (int64_t j = 0; j < width && peak; ++j) {
        const Point& o = ring[size_t(j)];
        if (o.flag == 0 && (o.value > c.value || (o.value == c.value && j < candidate)))
          peak = false;
      }
      if (peak && (indexes[slot] == -1 || values[slot] < c.value)) {
        indexes[slot] = static_cast<int32_t>(p);
        values[slot] = c.value;
        // Next entry to fill: a free one, else the smallest kept peak.
        slot = -1;
        for (int32_t k = 0; k < count && slot < 0; ++k)
          if (indexes[k] == -1) slot = k;
        if (slot < 0) {
          slot = 0;
          for (int32_t k = 1; k < count; ++k)
            if (values[k] < values[slot]) slot = k;
        }
      }
    }
    next = (next + 1) % width;
    candidate = (candidate + 1) % width;
  }

  // Found peaks by value, highest first (equal values keep their order),
  // then the unused entries.
  std::vector<std::pair<int32_t, double>> found;
  for (int32_t k = 0; k < count; ++k)
    if (indexes[k] != -1) found.emplace_back(indexes[k], values[k]);
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  for (int32_t k = 0; k < count; ++k) {
    if (size_t(k) < found.size()) {
      indexes[k] = found[size_t(k)].first;
      values[k] = found[size_t(k)].second;
    } else {
      indexes[k] = -1;
    }
  }
}

void MakePointArray(int32_t start, int32_t span, int32_t count, int32_t* indexes) {
  if (count < 0) return;
  std::fill(indexes, indexes + int64_t(count) + 1, 0);
  if (count == 0 || span == 0) return;
  auto fits = [](int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
  };
  // The exact floor of i * span / count: a long-double product can land one
  // below an exact integer, so the quotient is taken on 64-bit integers
  // (|i * span| < 2^62), rounding towards minus infinity.
  auto floorQuotient = [count](int64_t numerator) {
    int64_t q = numerator / count;
    if (numerator % count != 0 && numerator < 0) --q;
    return q;
  };
  std::vector<int32_t> result(size_t(count) + 1);
  for (int32_t i = 0; i < count; ++i) {
    const int64_t q = floorQuotient(int64_t(i) * span);
    if (!fits(q)) return;
    const int64_t v = int64_t(start) + q;
    if (!fits(v)) return;
    result[size_t(i)] = static_cast<int32_t>(v);
  }
  int64_t last = int64_t(start) + span;
  if (!fits(last)) return;
  result[size_t(count)] = static_cast<int32_t>(last);
  std::copy(result.begin(), result.end(), indexes);
}

TPeakSeekData::PointFn MaskedBufferPoints(int32_t n, const double* buffer, const int32_t* mask) {
  return [=](int32_t index, double& value, int32_t& flag) {
    bool inside = index >= 0 && index < n;
    value = inside ? buffer[index] : 0;
    flag = inside ? (mask ? mask[index] : 0) : -1;
  };
}

void MaskedBufGetMinMax(int32_t n, const double* buffer, const int32_t* mask, int32_t start,
                        int32_t end, int32_t& minIndex, int32_t& maxIndex, double& minValue,
                        double& maxValue) {
  if (n <= 0 || !buffer) return;
  TPeakSeekData data;
  data.PointCallback = MaskedBufferPoints(n, buffer, mask);
  // Points outside the buffer are masked: searching only the buffer's part
  // of the range gives the same result without walking a huge range.
  SearchMinMax(data, std::max(start, 0), std::min(end, n - 1), minIndex, maxIndex, minValue,
               maxValue);
}

void MaskedBuf2GetMinMax(int32_t n, const double* minBuffer, const double* maxBuffer,
                         const int32_t* mask, int32_t start, int32_t end, int32_t& minIndex,
                         int32_t& maxIndex, double& minValue, double& maxValue) {
  if (n <= 0 || !minBuffer || !maxBuffer) return;
  TPeakSeekData data;
  data.PairCallback = [&](int32_t index, double& low, double& high, int32_t& flag) {
    bool inside = index >= 0 && index < n;
    low = inside ? minBuffer[index] : 0;
    high = inside ? maxBuffer[index] : 0;
    flag = inside ? (mask ? mask[index] : 0) : -1;
  };
  SearchMinMax(data, std::max(start, 0), std::min(end, n - 1), minIndex, maxIndex, minValue,
               maxValue);
}

void MaskedBufGetPeaks(int32_t n, const double* buffer, const int32_t* mask, int32_t start,
                       int32_t end, int32_t separation, int32_t count, int32_t* indexes,
                       double* values) {
  if (n <= 0 || !buffer) return;
  TPeakSeekData data;
  data.PointCallback = MaskedBufferPoints(n, buffer, mask);
  SearchPeaksWithin(data, n, start, end, separation, count, indexes, values);
}

void SearchPeaksWithin(const TPeakSeekData& data, int64_t size, int32_t start, int32_t end,
                       int32_t separation, int32_t count, int32_t* indexes, double* values) {
  // Points outside the data are masked, so a range reaching far beyond it
  // can be shortened to a masked margin without changing the result: the
  // start moves by whole ring widths (slot numbers, which break ties, stay
  // the same) to just before the data, the end to just after it, both
  // keeping the range at least one separation long.
  int64_t first = start, last = end;
  if (separation >= 0 && last >= first && last - first >= separation) {
    const int64_t width = 2 * int64_t(separation) + 1;
    const int64_t limit = std::min<int64_t>(-1, last - separation);
    if (first < limit) first += (limit - first) / width * width;
    last = std::min<int64_t>(last, std::max<int64_t>(std::max<int64_t>(size, 0), first + separation));
  }
  SearchPeaks(data, static_cast<int32_t>(first), static_cast<int32_t>(last), separation, count,
              indexes, values);
}

}  // namespace tavik
