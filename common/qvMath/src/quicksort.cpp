// Iterative quicksort of doubles: partitions ranges longer than 11 elements
// with an explicit stack, then one insertion sort finishes the small ranges.

#include <utility>

#include "qvMath.h"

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

}  // namespace

QVMATH_API void quicksort(int32_t n, double* a) {
  if (n <= 1 || !a) return;
  int32_t pendingLeft[kStackDepth], pendingRight[kStackDepth];
  int pending = 0;
  int32_t left = 0, right = n - 1;
  for (;;) {
    if (right - left <= kSmallRange) {
      if (pending == 0) break;
      --pending;
      left = pendingLeft[pending];
      right = pendingRight[pending];
      continue;
    }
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
        ++pending;
      }
      left = j + 1;
    } else {
      if (right - j > kSmallRange && pending < kStackDepth) {
        pendingLeft[pending] = j + 1;
        pendingRight[pending] = right;
        ++pending;
      }
      right = i - 1;
    }
  }
  insertionSort(n, a);
}
