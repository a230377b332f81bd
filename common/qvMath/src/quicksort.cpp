// Iterative quicksort of doubles: partitions ranges longer than 11 elements
// with an explicit stack, then one insertion sort finishes the small ranges.
// A range still unsorted after 2*log2(n) partitioning levels (data such as a
// trace that rises then falls defeats the middle pivot) is heapsorted, so the
// time stays O(n log n).

#include <algorithm>
#include <bit>
#include <utility>

#include "qvmath_exports.h"

namespace {

constexpr int32_t kSmallRange = 10;  // ranges with right - left <= 10 wait for the insertion sort
constexpr int kStackDepth = 32;

void insertionSort(int32_t n, double* a) {
  for (int32_t i = 1; i < n; ++i) {
    const double v = a[i];
    int32_t j = i;
    while (j > 0 && v < a[j - 1]) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = v;
  }
}

// Sorts a[left .. right] in place.
void heapSort(double* a, int32_t left, int32_t right) {
  double* const first = a + left;
  double* const last = a + right + 1;
  std::make_heap(first, last);
  std::sort_heap(first, last);
}

}  // namespace

TAVIK_C_EXPORT void quicksort(int32_t n, double* a) {
  if (n <= 1 || !a) return;
  const int depthLimit = 2 * std::bit_width(static_cast<uint32_t>(n));
  int32_t pendingLeft[kStackDepth], pendingRight[kStackDepth];
  int pendingDepth[kStackDepth];
  int pending = 0;
  int32_t left = 0, right = n - 1;
  int depth = 0;  // partitioning levels above the current range
  for (;;) {
    if (right - left > kSmallRange && depth > depthLimit) {
      heapSort(a, left, right);
      right = left;
    }
    if (right - left <= kSmallRange) {
      if (pending == 0) break;
      --pending;
      left = pendingLeft[pending];
      right = pendingRight[pending];
      depth = pendingDepth[pending];
      continue;
    }
    ++depth;
    const double x = a[left + (right - left) / 2];
    int32_t i = left, j = right;
    for (;;) {
      while (i < right && a[i] < x) ++i;
      while (j > left && x < a[j]) --j;
      if (i >= j) break;
      std::swap(a[i], a[j]);
      ++i;
      --j;
    }
    // The larger part waits on the stack, the smaller one goes on at once, so
    // at most about log2(n) ranges are pending. A full stack only leaves the
    // range to the final insertion sort.
    if (i - left > right - j) {
      if (i - left > kSmallRange && pending < kStackDepth) {
        pendingLeft[pending] = left;
        pendingRight[pending] = i - 1;
        pendingDepth[pending] = depth;
        ++pending;
      }
      left = j + 1;
    } else {
      if (right - j > kSmallRange && pending < kStackDepth) {
        pendingLeft[pending] = j + 1;
        pendingRight[pending] = right;
        pendingDepth[pending] = depth;
        ++pending;
      }
      right = i - 1;
    }
  }
  insertionSort(n, a);
}
