// Unlike qvfsp's cluster_measures.cpp: the circular cluster spread works on values quantised to 2^-18 steps in whole numbers (qvfsp: on the doubles), sorted by bucket and digit sorts.
// Statistics of symbol values the timing and carrier searches minimise:
// two-level means, the phase histogram peak, the circular cluster spread,
// and the bucket sorts they rest on.

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "GPDemodEngine.h"
#include "fsp/demod_measures.h"

namespace Sorrel {

namespace {

// Gaps below this many integer steps are counted per value, not sorted.
constexpr int kGapBins = 2048;
static_assert(kGapBins % 4 == 0, "the gap counts are taken four at a time");

// The sum over k of (n - k) times the k-th smallest of gaps[0 .. n-1] (k
// from 0), as a whole number. The gaps in [0, kGapBins) are counted per
// value and taken in value order; the few others (outside holds room for
// n / 16 + 8) are sorted. False, with nothing set, when there are more.
bool GapWeightedSum(const long long* gaps, int n, long long* outside, int* bins, long long* result) {
  std::fill(bins, bins + kGapBins, 0);
  const int most = n / 16 + 8;
  int m = 0;
  long long largest = 0;  // of the counted gaps
#pragma GCC unroll 4
  for (int k = 0; k < n; ++k) {
    const long long g = gaps[k];
    if (static_cast<unsigned long long>(g) < static_cast<unsigned long long>(kGapBins)) {
      ++bins[g];
      largest = std::max(largest, g);
    } else {
      if (m == most) return false;
      outside[m++] = g;
    }
  }
  std::sort(outside, outside + m);
  long long sum = 0;
  long long position = 0;  // gaps taken so far
  int o = 0;
  for (; o < m && outside[o] < 0; ++o, ++position) sum += (n - position) * outside[o];
  // Four bins at a time (largest < kGapBins, a multiple of four): four
  // empty ones add nothing and are passed over.
  const __m128i none = _mm_setzero_si128();
  for (long long first = 0; first <= largest; first += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bins + first));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(four, none)) == 0xffff) continue;
    for (long long v = first; v < first + 4; ++v) {
      // The c equal gaps take positions position .. position + c - 1
      // (none for an empty bin, and none past the largest).
      const long long c = bins[v];
      sum += v * (c * (n - position) - c * (c - 1) / 2);
      position += c;
    }
  }
  for (; o < m; ++o, ++position) sum += (n - position) * outside[o];
  *result = sum;
  return true;
}

}  // namespace

bool GPDemodEngine::SortAscending(double* values, int* index, int n, double lower, double upper) {
  return fsp::fspBucketSortAscending(m_arena, values, index, n, lower, upper);
}

bool GPDemodEngine::SortDescending(double* values, int* index, int n, double lower, double upper) {
  if (!SortAscending(values, index, n, lower, upper)) return false;
  std::reverse(values, values + n);
  if (index != nullptr) std::reverse(index, index + n);
  return true;
}

bool GPDemodEngine::SortIntegers(long long* values, int n) {
  if (n <= 1) return true;
  const auto [lowest, highest] = std::minmax_element(values, values + n);
  return SortIntegersWithin(values, n, *lowest, *highest);
}

bool GPDemodEngine::SortIntegersWithin(long long* values, int n, long long lowest, long long highest) {
  if (n <= 1 || lowest == highest) return true;
  // A handful of values (the carrier search's smallest subsets and their
  // gaps): insertion, cheaper than any table of counts.
  constexpr int kHandful = 24;
  if (n <= kHandful) {
    for (int k = 1; k < n; ++k) {
      const long long v = values[k];
      int at = k;
      for (; at > 0 && values[at - 1] > v; --at) values[at] = values[at - 1];
      values[at] = v;
    }
    return true;
  }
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
    int* count = static_cast<int*>(m_arena.Allocate(static_cast<long long>(size) * static_cast<long long>(sizeof(int))));
    if (count == nullptr) return false;
    std::fill(count, count + size, 0);
    for (int k = 0; k < n; ++k) ++count[offset(values[k])];
    long long* out = values;
    for (int d = 0; d < size; ++d) out = std::fill_n(out, count[d], lowest + d);
    m_arena.Release(1);
    return true;
  }
  const bool twoDigits = bits <= 2 * digitBits;
  const int lowBits = twoDigits ? (bits + 1) / 2 : digitBits;
  const int lowSize = 1 << lowBits;
  const int highSize = twoDigits ? 1 << (bits - lowBits) : 0;
  auto* other = static_cast<long long*>(
      m_arena.Allocate(static_cast<long long>(n) * static_cast<long long>(sizeof(long long)) +
                       static_cast<long long>(std::max(lowSize + highSize, 1 << kDigitBits)) *
                           static_cast<long long>(sizeof(int))));
  if (other == nullptr) return false;
  int* count = reinterpret_cast<int*>(other + n);
  // Counts into starting positions.
  const auto positions = [](int* c, int size) {
    int position = 0;
#pragma GCC unroll 4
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
#pragma GCC unroll 4
    for (int k = 0; k < n; ++k) {
      const unsigned long long d = offset(values[k]);
      ++lowCount[d & mask];
      ++highCount[d >> lowBits];
    }
    positions(lowCount, lowSize);
    positions(highCount, highSize);
#pragma GCC unroll 4
    for (int k = 0; k < n; ++k) other[lowCount[offset(values[k]) & mask]++] = values[k];
#pragma GCC unroll 4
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
  m_arena.Release(1);
  return true;
}

void GPDemodEngine::TwoLevelMeans(const double* values, int n, double* lower, double* upper) {
  if (n <= 0) {
    *lower = *upper = 0.0;
    return;
  }
  const auto [lowest, highest] = std::minmax_element(values, values + n);
  if (*lowest == *highest) {
    *lower = *upper = *lowest;
    return;
  }
  const double middle = (*lowest + *highest) / 2.0;
  double sums[2] = {}, counts[2] = {};
  for (int k = 0; k < n; ++k) {
    const int side = values[k] >= middle ? 1 : 0;
    sums[side] += values[k];
    counts[side] += 1.0;
  }
  *lower = sums[0] / counts[0];
  *upper = sums[1] / counts[1];
}

double GPDemodEngine::PhaseHistogramPeak(const double* values, int n, double period) {
  return fsp::fspCircularMode(values, n, period);
}

double GPDemodEngine::ClusterSpread(const double* values, int n, double period) {
  if (n <= 0) return 0.0;
  long long* steps = static_cast<long long*>(m_arena.Allocate(static_cast<long long>(n) * sizeof(long long)));
  if (steps == nullptr) return 0.0;
  for (int k = 0; k < n; ++k) steps[k] = SpreadStep(values[k]);
  const auto [lowest, highest] = std::minmax_element(steps, steps + n);
  const double spread = SpreadOfSteps(steps, n, *lowest, *highest, period);
  m_arena.Release(1);
  return spread;
}

double GPDemodEngine::SpreadOfSteps(long long* steps, int n, long long lowest, long long highest, double period) {
  if (n <= 0) return 0.0;
  void* block = m_arena.Allocate(2LL * n * static_cast<long long>(sizeof(long long)) +
                                 kGapBins * static_cast<long long>(sizeof(int)));
  if (block == nullptr) return 0.0;
  long long* gaps = static_cast<long long*>(block);
  long long* outside = gaps + n;
  int* bins = reinterpret_cast<int*>(outside + n);
  const long long span = static_cast<long long>(period * kSpreadScale);
  SortIntegersWithin(steps, n, lowest, highest);
#pragma GCC unroll 4
  for (int k = 0; k + 1 < n; ++k) gaps[k] = steps[k + 1] - steps[k];
  gaps[n - 1] = steps[0] + span - steps[n - 1];
  // The sum over k of the k smallest gaps: small when most neighbours sit
  // close together. Every partial sum is a whole number; while they all
  // stay below 2^53 in size, whole-number arithmetic gives exactly what
  // running sums in double give, and most gaps need no sort (a few values
  // sort their gaps: their table of counts would outweigh them).
  const unsigned long long bound = static_cast<unsigned long long>(steps[n - 1] - steps[0]) +
                                   static_cast<unsigned long long>(std::llabs(span)) +
                                   static_cast<unsigned long long>(std::llabs(std::min(gaps[n - 1], 0LL))) + 1;
  long long exact = 0;
  double total = 0.0;
  if (n >= kGapBins / 16 && bound < (1ULL << 53) / static_cast<unsigned long long>(n) &&
      GapWeightedSum(gaps, n, outside, bins, &exact)) {
    total = static_cast<double>(exact);
  } else {
    SortIntegers(gaps, n);
    double running = 0.0;
    for (int k = 0; k < n; ++k) {
      running += static_cast<double>(gaps[k]);
      total += running;
    }
  }
  m_arena.Release(1);
  return total / kSpreadScale / n;
}

}  // namespace Sorrel
