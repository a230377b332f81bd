#pragma once

// Direct linear convolution of a short response with a record, over a window
// of the full result and over interleaved channels.
//
// y[n] = sum of a[i] b[n - i] over i ascending, from zero: the order of a
// plain loop over a outside b, so every output is the same to the bit
// whichever path computes it. With kChannels = 2, b and out hold the two
// parts of complex samples side by side (re, im, re, im, ...), and each part
// is convolved with the real a on its own, with no copy into separate parts.
//
// Where all of a meets b, blocks of consecutive outputs are summed in lanes
// (several sums in flight, in the widest lanes the processor has); the
// edges, and all of it when a is the longer, one output at a time.

#include "ipp/lanes.h"

#include <algorithm>

namespace Sorrel {

// out[kChannels * j + c] = y_c[first + j] for j in [0, count), c in
// [0, kChannels), where y_c is the full convolution (la + lb - 1 values) of
// a with channel c of b (lb samples of kChannels values). The window lies
// within the full convolution; la and lb are at least 1.
// y[c] = y_c[n] alone, c in [0, kChannels), for 0 <= n < la + lb - 1: one
// output of ConvolveWindow, to the bit.
template <int kChannels, typename T>
void ConvolveAt(const T* a, int la, const T* b, int lb, T* y, int n) {
  for (int c = 0; c < kChannels; ++c) {
    T sum = 0;
    for (int i = std::max(0, n - lb + 1); i <= std::min(la - 1, n); ++i) sum += a[i] * b[kChannels * (n - i) + c];
    y[c] = sum;
  }
}

template <int kChannels, typename T>
void ConvolveWindow(const T* a, int la, const T* b, int lb, T* out, int first, int count) {
  const auto one = [&](int n) { ConvolveAt<kChannels>(a, la, b, lb, out + kChannels * (n - first), n); };
  const int end = first + count;
  int n = first;
  for (; n < std::min(la - 1, end); ++n) one(n);
  // Samples n .. std::min(lb, end) - 1 meet all of a: summed in blocks of
  // whole samples (a block's length is even).
  const int whole = std::min(lb, end) - n;
  if (whole > 0)
    n += ipp_lanes::RunOfBlocks<-kChannels>(a, la, b + kChannels * n, out + kChannels * (n - first),
                                            kChannels * whole) / kChannels;
  for (; n < end; ++n) one(n);
}

}  // namespace Sorrel
