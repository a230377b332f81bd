// The sorts and the circular mode of symbol values.

#include "fsp/demod_measures.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <cmath>

namespace fsp {

namespace {

constexpr int kSortBuckets = 256;
constexpr int kHistogramBins = 64;
constexpr int kKernelHalfWidth = 15;

struct SortItem {
  double key;
  int id;
};

}  // namespace

bool fspBucketSortAscending(Sorrel::ScratchArena& arena, double* values, int* index, int n, double lower,
                            double upper) {
  if (n <= 1) return true;
  const double range = upper - lower;
  const double scale = range > 0.0 ? (kSortBuckets - 1) / range : 0.0;
  void* block = arena.Allocate(static_cast<long long>(n) * sizeof(SortItem) +
                               (kSortBuckets + 2) * static_cast<long long>(sizeof(int)));
  if (block == nullptr) return false;
  auto* items = static_cast<SortItem*>(block);
  int* start = reinterpret_cast<int*>(items + n);
  auto bucketOf = [&](double v) {
    const double position = (v - lower) * scale;
    return position <= 0.0 ? 0 : std::min(static_cast<int>(position), kSortBuckets - 1);
  };
  std::fill(start, start + kSortBuckets + 1, 0);
  for (int k = 0; k < n; ++k) ++start[bucketOf(values[k]) + 1];
  for (int b = 0; b < kSortBuckets; ++b) start[b + 1] += start[b];
  for (int k = 0; k < n; ++k) items[start[bucketOf(values[k])]++] = {values[k], index != nullptr ? index[k] : k};
  // start[b] now ends bucket b.
  int begin = 0;
  for (int b = 0; b < kSortBuckets; ++b) {
    std::sort(items + begin, items + start[b], [](const SortItem& x, const SortItem& y) { return x.key < y.key; });
    begin = start[b];
  }
  for (int k = 0; k < n; ++k) {
    values[k] = items[k].key;
    if (index != nullptr) index[k] = items[k].id;
  }
  arena.Release(1);
  return true;
}

bool fspSortIntegersWithin(Sorrel::ScratchArena& arena, long long* values, int n, long long lowest, long long highest) {
  if (n <= 1 || lowest == highest) return true;
  // Counting by digits of the distance from the smallest value, the lowest
  // digit first (each pass keeps the order of the one before): digits of
  // 11 bits (6 for fewer than 128 values); one digit for a range that fits
  // one, two equal ones for up to twice the width (both counted in one
  // pass), else as many as the range needs.
  constexpr int kDigitBits = 11, kFewValues = 128, kFewValuesDigitBits = 6;
  const unsigned long long range = static_cast<unsigned long long>(highest) - static_cast<unsigned long long>(lowest);
  const int bits = std::bit_width(range);
  const auto offset = [lowest](long long v) {
    return static_cast<unsigned long long>(v) - static_cast<unsigned long long>(lowest);
  };
  // Few values: narrower digits, so that clearing and summing the counts
  // does not outweigh the values.
  const int digitBits = n < kFewValues ? kFewValuesDigitBits : kDigitBits;
  if (bits <= digitBits) {
    // The values are their own keys: count them, then write them out.
    const int size = static_cast<int>(range) + 1;
    int* count = static_cast<int*>(arena.Allocate(static_cast<long long>(size) * static_cast<long long>(sizeof(int))));
    if (count == nullptr) return false;
    std::fill(count, count + size, 0);
    for (int k = 0; k < n; ++k) ++count[offset(values[k])];
    long long* out = values;
    for (int d = 0; d < size; ++d) out = std::fill_n(out, count[d], lowest + d);
    arena.Release(1);
    return true;
  }
  const bool twoDigits = bits <= 2 * digitBits;
  const int lowBits = twoDigits ? (bits + 1) / 2 : digitBits;
  const int lowSize = 1 << lowBits;
  const int highSize = twoDigits ? 1 << (bits - lowBits) : 0;
  auto* other = static_cast<long long*>(
      arena.Allocate(static_cast<long long>(n) * static_cast<long long>(sizeof(long long)) +
                       static_cast<long long>(std::max(lowSize + highSize, 1 << kDigitBits)) *
                           static_cast<long long>(sizeof(int))));
  if (other == nullptr) return false;
  int* count = reinterpret_cast<int*>(other + n);
  // Counts into starting positions.
  const auto positions = [](int* c, int size) {
    int position = 0;
    for (int b = 0; b < size; ++b) {
      const int here = c[b];
      c[b] = position;
      position += here;
    }
  };
  if (highSize > 0) {
    int* lowCount = count;
    int* highCount = count + lowSize;
    const unsigned long long mask = static_cast<unsigned long long>(lowSize - 1);
    std::fill(count, count + lowSize + highSize, 0);
    for (int k = 0; k < n; ++k) {
      const unsigned long long d = offset(values[k]);
      ++lowCount[d & mask];
      ++highCount[d >> lowBits];
    }
    positions(lowCount, lowSize);
    positions(highCount, highSize);
    for (int k = 0; k < n; ++k) other[lowCount[offset(values[k]) & mask]++] = values[k];
    for (int k = 0; k < n; ++k) values[highCount[offset(other[k]) >> lowBits]++] = other[k];
  } else {
    const int buckets = 1 << digitBits;
    long long* from = values;
    long long* to = other;
    for (int shift = 0; shift < 64 && (range >> shift) != 0; shift += digitBits) {
      auto digit = [&](long long v) { return static_cast<int>((offset(v) >> shift) & (buckets - 1)); };
      std::fill(count, count + buckets, 0);
      for (int k = 0; k < n; ++k) ++count[digit(from[k])];
      positions(count, buckets);
      for (int k = 0; k < n; ++k) to[count[digit(from[k])]++] = from[k];
      std::swap(from, to);
    }
    if (from != values) std::copy(from, from + n, values);
  }
  arena.Release(1);
  return true;
}

bool fspDigitSortAscending(Sorrel::ScratchArena& arena, double* values, int n) {
  if (n <= 1) return true;
  auto* keys = static_cast<long long*>(arena.Allocate(static_cast<long long>(n) * static_cast<long long>(sizeof(long long))));
  if (keys == nullptr) return false;
  // The bits of a double as a signed whole number keep the order of the
  // non-negative values and reverse that of the negative ones: flipping all
  // but the sign bit of those restores it (and is its own inverse).
  const auto key = [](long long bits) { return bits >= 0 ? bits : bits ^ std::numeric_limits<long long>::max(); };
  long long lowest = 0, highest = 0;
  for (int k = 0; k < n; ++k) {
    const long long v = key(std::bit_cast<long long>(values[k]));
    keys[k] = v;
    lowest = k == 0 ? v : std::min(lowest, v);
    highest = k == 0 ? v : std::max(highest, v);
  }
  const bool sorted = fspSortIntegersWithin(arena, keys, n, lowest, highest);
  if (sorted)
    for (int k = 0; k < n; ++k) values[k] = std::bit_cast<double>(key(keys[k]));
  arena.Release(1);
  return sorted;
}

double fspCircularClusterBound(Sorrel::ScratchArena& arena, const double* values, int n, double period) {
  if (n < 2) return -1.0;
  const auto [lowest, highest] = std::minmax_element(values, values + n);
  const double lo = *lowest, hi = *highest;
  const double closing = lo + period - hi;  // as the metric takes it
  if (!(hi > lo) || !(closing >= 0.0)) return -1.0;
  const int bins = 2 * n;
  const int words = (bins + 63) / 64;
  // runs[e]: how many runs of e empty bins; then a bit per bin, set for
  // the occupied ones.
  void* block = arena.Allocate((bins + 1LL) * static_cast<long long>(sizeof(int)) +
                               words * static_cast<long long>(sizeof(unsigned long long)) + 8);
  if (block == nullptr) return -1.0;
  int* runs = static_cast<int*>(block);
  auto* occupied = reinterpret_cast<unsigned long long*>(
      reinterpret_cast<unsigned char*>(block) + ((bins + 1LL) * static_cast<long long>(sizeof(int)) + 7) / 8 * 8);
  std::fill(occupied, occupied + words, 0ULL);
  const double scale = bins / (hi - lo);
  for (int k = 0; k < n; ++k) {
    const int b = std::min(static_cast<int>((values[k] - lo) * scale), bins - 1);
    occupied[b >> 6] |= 1ULL << (b & 63);
  }
  // Bin 0 (the smallest) and bin bins - 1 (the largest) are occupied: the
  // runs lie between consecutive set bits.
  int runCount = 0, longest = 0, previous = 0;
  for (int w = 0; w < words; ++w) {
    for (unsigned long long bits = occupied[w]; bits != 0; bits &= bits - 1) {
      const int b = 64 * w + std::countr_zero(bits);
      const int empty = b - previous - 1;
      previous = b;
      if (empty <= 0) continue;
      if (empty > longest) {
        std::fill(runs + longest + 1, runs + empty + 1, 0);
        longest = empty;
      }
      ++runs[empty];
      ++runCount;
    }
  }
  // The bins' edges may be off by a few units in the last place of the
  // position: a run's gap counts a millionth of a bin less.
  const double width = (hi - lo) / bins;
  constexpr double kEdgeMargin = 1e-6;
  // The bounds ascending, each taking the next positions k (from 0) with
  // weight n - k: zeros (weight only), the runs by length, the closing gap
  // where it falls among them.
  long long position = n - 1 - runCount;
  double sum = 0.0;
  bool closingTaken = false;
  const auto take = [&](double value, long long count) {
    // Positions position .. position + count - 1: sum of n - k over them.
    const double weights = static_cast<double>(count) * (2.0 * (n - position) - (count - 1)) / 2.0;
    sum += value * weights;
    position += count;
  };
  for (int e = 1; e <= longest; ++e) {
    if (runs[e] == 0) continue;
    const double gap = (e - kEdgeMargin) * width;
    if (!closingTaken && closing <= gap) {
      take(closing, 1);
      closingTaken = true;
    }
    take(gap, runs[e]);
  }
  if (!closingTaken) take(closing, 1);
  arena.Release(1);
  // The margin covers the rounding of these sums and of the metric's.
  constexpr double kSumMargin = 1e-9;
  return sum / n * (1.0 - kSumMargin);
}

double fspCircularMode(const double* values, int n, double period) {
  // A plain count per bin first, then the triangle kernel once over the
  // 64 bins (circularly): the same sums as adding the kernel per value.
  // Neighbouring values count into four separate rows (values that share a
  // bin do not wait for each other's count), added up afterwards.
  int rows[4][kHistogramBins] = {};
  const double width = period / kHistogramBins;
  auto count = [&rows](int k, double position) {
    int centre = static_cast<int>(position) % kHistogramBins;
    if (centre < 0) centre += kHistogramBins;
    ++rows[k & 3][centre];
  };
  // The positions two at a time (each as alone) while both convert.
  typedef double Pair __attribute__((vector_size(16)));
  int k = 0;
  for (; k + 1 < n; k += 2) {
    const Pair position = Pair{values[k], values[k + 1]} / width + 0.5;
    if (!(std::fabs(position[0]) < 2e9 && std::fabs(position[1]) < 2e9)) break;
    count(k, position[0]);
    count(k + 1, position[1]);
  }
  for (; k < n; ++k) count(k, values[k] / width + 0.5);
  int counts[kHistogramBins];
  for (int b = 0; b < kHistogramBins; ++b) counts[b] = rows[0][b] + rows[1][b] + rows[2][b] + rows[3][b];
  int bins[kHistogramBins] = {};
  for (int b = 0; b < kHistogramBins; ++b) {
    int sum = (kKernelHalfWidth + 1) * counts[b];
    for (int j = 1; j <= kKernelHalfWidth; ++j)
      sum += (kKernelHalfWidth + 1 - j) *
             (counts[(b - j + kHistogramBins) % kHistogramBins] + counts[(b + j) % kHistogramBins]);
    bins[b] = sum;
  }
  const int peak = static_cast<int>(std::max_element(bins, bins + kHistogramBins) - bins);
  return (peak >= kHistogramBins / 2 ? peak - kHistogramBins : peak) * width;
}

double fspRotatedSquaredError(const double* mI, const double* mQ, const double* rI, const double* rQ, int n,
                              double phase, double step) {
  double error = 0.0;
  double c = std::cos(phase), s = std::sin(phase);
  const double cs = std::cos(step), ss = std::sin(step);
  for (int k = 0; k < n; ++k) {
    const double ei = mI[k] * c + mQ[k] * s - rI[k];
    const double eq = mQ[k] * c - mI[k] * s - rQ[k];
    error += ei * ei + eq * eq;
    const double nextC = c * cs - s * ss;
    s = s * cs + c * ss;
    c = nextC;
  }
  return error;
}

}  // namespace fsp
