// The bucket sort and the circular mode of symbol values.

#include "fsp/demod_measures.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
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
    // An infinite bound makes the position inf * 0: not a number, bucket 0.
    const double position = (v - lower) * scale;
    return !(position > 0.0) ? 0 : static_cast<int>(std::min(position, kSortBuckets - 1.0));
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

namespace {

constexpr int kSmallBucket = 16;   // sorted by insertion
constexpr int kDeepestLevel = 3;   // buckets of buckets before a comparison sort
constexpr int kSumLanes = 4;

__attribute__((always_inline)) inline void InsertionSort(double* values, int n) {
  for (int k = 1; k < n; ++k) {
    const double v = values[k];
    int j = k;
    for (; j > 0 && values[j - 1] > v; --j) values[j] = values[j - 1];
    values[j] = v;
  }
}

// The values an extent or a bound reads: every value of an array, or every
// stride-th (the k-th of them at k stride); Pair(k) holds the k-th and the
// next.
struct EveryValue {
  const double* values;
  double operator[](int k) const { return values[k]; }
  __m128d Pair(int k) const { return _mm_loadu_pd(values + k); }
};
struct EveryStrideth {
  const double* values;
  int stride;
  double operator[](int k) const { return values[static_cast<long long>(k) * stride]; }
  __m128d Pair(int k) const { return _mm_set_pd((*this)[k + 1], (*this)[k]); }
};

// The smallest and the largest of n >= 1 values and, where kSummed, their
// sum, four running minima, maxima and sums side by side. The sum only
// places the buckets' range: the order of its additions moves the bucket
// edges, never the sorted result.
template <bool kSummed, class Values>
void Extent(Values values, int n, double* lowest, double* highest, double* total) {
  // Lanes 0, 1 in the first register of each pair, 2, 3 in the second;
  // each lane as the scalar v < lo ? v : lo, v > hi ? v : hi, sum + v.
  __m128d lo[2] = {_mm_set1_pd(values[0]), _mm_set1_pd(values[0])}, hi[2] = {lo[0], lo[0]};
  __m128d sum[2] = {_mm_setzero_pd(), _mm_setzero_pd()};
  int k = 0;
  for (; k + kSumLanes <= n; k += kSumLanes)
    for (int j = 0; j < 2; ++j) {
      const __m128d v = values.Pair(k + 2 * j);
      lo[j] = _mm_min_pd(v, lo[j]);
      hi[j] = _mm_max_pd(v, hi[j]);
      if constexpr (kSummed) sum[j] = _mm_add_pd(sum[j], v);
    }
  double l[kSumLanes], h[kSumLanes], t[kSumLanes];
  for (int j = 0; j < 2; ++j) {
    _mm_storeu_pd(l + 2 * j, lo[j]);
    _mm_storeu_pd(h + 2 * j, hi[j]);
    _mm_storeu_pd(t + 2 * j, sum[j]);
  }
  for (; k < n; ++k) {
    l[0] = values[k] < l[0] ? values[k] : l[0];
    h[0] = values[k] > h[0] ? values[k] : h[0];
    if constexpr (kSummed) t[0] += values[k];
  }
  *lowest = std::min({l[0], l[1], l[2], l[3]});
  *highest = std::max({h[0], h[1], h[2], h[3]});
  if constexpr (kSummed) *total = (t[0] + t[1]) + (t[2] + t[3]);
}

bool DistributionSort(Sorrel::ScratchArena& arena, double* values, int n, int level);

// How n values at a level of buckets get sorted: by insertion (a few), by
// comparison (all equal or too close together for the mean to show it, or
// the deepest level), else by n buckets over [lo, lo + span),
// lo + 4 (mean - lo) with the mean taken without the largest value (the
// one large gap between the clustered values would otherwise squeeze the
// rest into a few buckets); fewer than a quarter of the others lie above.
enum class SortPlan { kInsertion, kComparison, kBuckets };

SortPlan PlanSort(const double* values, int n, int level, double* lo, double* span) {
  if (n <= kSmallBucket) return SortPlan::kInsertion;
  double hi = 0.0, sum = 0.0;
  Extent<true>(EveryValue{values}, n, lo, &hi, &sum);
  *span = 4.0 * ((sum - hi) / (n - 1) - *lo);
  if (!(*span > 0.0) || level >= kDeepestLevel) return SortPlan::kComparison;
  return SortPlan::kBuckets;
}

// The ints DistributeInto takes for n values.
constexpr long long BucketInts(int n) { return 2LL * n + 2LL; }

// The n values distributed into out (apart from values) by n buckets over
// [lo, lo + span) (above: the last bucket), each bucket then sorted in
// place, a crowded one again by buckets: out ascending. The bucket ends
// and each value's bucket (worked out once, for the count and for the
// distribution) go to ints, BucketInts(n) of them. false when the arena
// refused (out then partly sorted, values unchanged).
bool DistributeInto(Sorrel::ScratchArena& arena, const double* values, int n, int level, double lo, double span,
                    double* out, int* ints) {
  int* start = ints;
  int* bucket = start + n + 2;
  const double scale = n / span;
  std::fill(start, start + n + 1, 0);
  for (int k = 0; k < n; ++k) {
    const double position = (values[k] - lo) * scale;
    const int b = position < n ? static_cast<int>(position) : n - 1;
    bucket[k] = b;
    ++start[b + 1];
  }
  for (int b = 0; b < n; ++b) start[b + 1] += start[b];
  for (int k = 0; k < n; ++k) out[start[bucket[k]]++] = values[k];
  // start[b] now ends bucket b.
  bool done = true;
  for (int b = 0, begin = 0; b < n && done; begin = start[b], ++b) {
    const int size = start[b] - begin;
    if (size <= 1) continue;
    double* first = out + begin;
    if (size == 2) {
      if (first[0] > first[1]) std::swap(first[0], first[1]);
    } else if (size <= kSmallBucket) {
      InsertionSort(first, size);
    } else {
      done = DistributionSort(arena, first, size, level + 1);
    }
  }
  return done;
}

// Sorts values in place as PlanSort plans it. false when the arena refused.
bool DistributionSort(Sorrel::ScratchArena& arena, double* values, int n, int level) {
  double lo = 0.0, span = 0.0;
  switch (PlanSort(values, n, level, &lo, &span)) {
    case SortPlan::kInsertion: InsertionSort(values, n); return true;
    case SortPlan::kComparison: std::sort(values, values + n); return true;
    case SortPlan::kBuckets: break;
  }
  // The sorted copy and the ints of its buckets in one block.
  double* sorted = static_cast<double*>(
      arena.Allocate(n * static_cast<long long>(sizeof(double)) + BucketInts(n) * static_cast<long long>(sizeof(int))));
  if (sorted == nullptr) return false;
  const bool done = DistributeInto(arena, values, n, level, lo, span, sorted, reinterpret_cast<int*>(sorted + n));
  if (done) std::copy(sorted, sorted + n, values);
  arena.Release(1);
  return done;
}

}  // namespace

bool fspDistributionSortAscending(Sorrel::ScratchArena& arena, double* values, int n) {
  return DistributionSort(arena, values, n, 0);
}

bool fspDistributionSortInto(Sorrel::ScratchArena& arena, const double* values, int n, double* out) {
  double lo = 0.0, span = 0.0;
  const SortPlan plan = PlanSort(values, n, 0, &lo, &span);
  if (plan == SortPlan::kBuckets) {
    auto* ints = static_cast<int*>(arena.Allocate(BucketInts(n) * static_cast<long long>(sizeof(int))));
    if (ints == nullptr) return false;
    const bool done = DistributeInto(arena, values, n, 0, lo, span, out, ints);
    arena.Release(1);
    return done;
  }
  std::copy(values, values + n, out);
  if (plan == SortPlan::kInsertion) {
    InsertionSort(out, n);
  } else {
    std::sort(out, out + n);
  }
  return true;
}

namespace {

template <class Values>
double ClusterBound(Sorrel::ScratchArena& arena, Values values, int n, double period, int binsPerValue) {
  if (n < 2 || binsPerValue < 1 || n > (1 << 30) / binsPerValue) return -1.0;
  double lo = 0.0, hi = 0.0;
  Extent<false>(values, n, &lo, &hi, nullptr);
  const double closing = lo + period - hi;  // as the metric takes it
  if (!(hi > lo) || !(closing >= 0.0)) return -1.0;
  const int bins = binsPerValue * n;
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
  const auto occupy = [occupied](int b) { occupied[b >> 6] |= 1ULL << (b & 63); };
  // The bins two values at a time: each position (at least 0) limited to
  // the last bin before its truncation, which truncating first and then
  // limiting gives too.
  const __m128d vLo = _mm_set1_pd(lo), vScale = _mm_set1_pd(scale), vLast = _mm_set1_pd(bins - 1.0);
  int k = 0;
  for (; k + 1 < n; k += 2) {
    const __m128d position = _mm_mul_pd(_mm_sub_pd(values.Pair(k), vLo), vScale);
    const __m128i whole = _mm_cvttpd_epi32(_mm_min_pd(position, vLast));
    occupy(_mm_cvtsi128_si32(whole));
    occupy(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)));
  }
  if (k < n) occupy(std::min(static_cast<int>((values[k] - lo) * scale), bins - 1));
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

}  // namespace

double fspCircularClusterBound(Sorrel::ScratchArena& arena, const double* values, int n, double period,
                               int binsPerValue, int stride) {
  if (stride == 1) return ClusterBound(arena, EveryValue{values}, n, period, binsPerValue);
  return stride > 1 ? ClusterBound(arena, EveryStrideth{values, stride}, n, period, binsPerValue) : -1.0;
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
  // The positions two at a time (each as alone) while both convert: their
  // whole parts by truncation together, each bin the low six bits (the
  // whole part modulo 64, negative parts included).
  const __m128d vWidth = _mm_set1_pd(width), half = _mm_set1_pd(0.5), limit = _mm_set1_pd(2e9);
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128i lowBits = _mm_set1_epi32(kHistogramBins - 1);
  int k = 0;
  for (; k + 1 < n; k += 2) {
    const __m128d position = _mm_add_pd(_mm_div_pd(_mm_loadu_pd(values + k), vWidth), half);
    if (_mm_movemask_pd(_mm_cmplt_pd(_mm_andnot_pd(signBit, position), limit)) != 3) break;
    const __m128i centre = _mm_and_si128(_mm_cvttpd_epi32(position), lowBits);
    ++rows[k & 3][_mm_cvtsi128_si32(centre)];
    ++rows[(k + 1) & 3][_mm_cvtsi128_si32(_mm_shuffle_epi32(centre, 1))];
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
