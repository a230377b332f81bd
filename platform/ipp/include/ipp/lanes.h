#pragma once

// Lanes of one precision (GCC and Clang vector extension) for sums the
// compiler would otherwise keep in one lane, as floating-point addition does
// not reassociate. Each lane adds on its own, so a lane keeps the order of a
// scalar sum. The layer's filters and the DSP library's correlation and
// convolution share them.

#include <cstring>

#include "cpu/features.h"

namespace ipp_lanes {

// kBytes bytes of lanes: 16 (SSE, every x86-64) or 32 (AVX, only inside
// code built for it, see RunOfBlocks).
template <typename T, int kBytes = 16>
struct LanesOf {
  typedef T Type __attribute__((vector_size(kBytes)));
};
template <typename T, int kBytes = 16>
using Lanes = typename LanesOf<T, kBytes>::Type;
template <typename T, int kBytes = 16>
inline constexpr int kLanes = kBytes / static_cast<int>(sizeof(T));

template <typename T>
inline Lanes<T> LoadLanes(const T* p) {
  Lanes<T> v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
inline void StoreLanes(T* p, Lanes<T> v) {
  std::memcpy(p, &v, sizeof v);
}

// The outputs one BlockOfSums gives: four lanes of sums in flight.
template <typename T, int kBytes = 16>
inline constexpr int kBlockOfSums = 4 * kLanes<T, kBytes>;

// out[j] = the sum over k = 0 .. len - 1, ascending from zero, of
// h[k] * x[j + kStep * k], for the kBlockOfSums<T, kBytes> outputs j: each
// output the same to the bit as a plain loop (a product, then a sum, never
// fused). kStep 1 filters (taps given in reverse), -1 convolves, -2
// convolves the two interleaved parts of complex samples.
template <int kStep, typename T, int kBytes = 16>
[[gnu::always_inline]] inline void BlockOfSums(const T* h, int len, const T* x, T* out) {
  using V = Lanes<T, kBytes>;
  constexpr int w = kLanes<T, kBytes>;
  // Lanes pass through memory only, never by value: that keeps the 32-byte
  // form off the calling convention of code built without AVX.
  const auto add = [](V& sum, T hk, const T* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    sum += hk * v;
  };
  V s[4] = {};
  for (int k = 0; k < len; ++k) {
    const T* p = x + kStep * k;
    const T hk = h[k];
    add(s[0], hk, p);
    add(s[1], hk, p + w);
    add(s[2], hk, p + 2 * w);
    add(s[3], hk, p + 3 * w);
  }
  std::memcpy(out, s, sizeof s);
}

// BlockOfSums over consecutive blocks of outputs, out[j] for j from 0 while
// a whole block fits below count (x read from x + j as above); returns the
// outputs written, which the caller completes one at a time.
template <int kStep, typename T, int kBytes>
[[gnu::always_inline]] inline int BlocksOfSums(const T* h, int len, const T* x, T* out, int count) {
  constexpr int kBlock = kBlockOfSums<T, kBytes>;
  int j = 0;
  for (; j + kBlock <= count; j += kBlock) BlockOfSums<kStep, T, kBytes>(h, len, x + j, out + j);
  return j;
}

template <int kStep, typename T>
__attribute__((target("avx"))) int WideBlocksOfSums(const T* h, int len, const T* x, T* out, int count) {
  return BlocksOfSums<kStep, T, 32>(h, len, x, out, count);
}

// BlocksOfSums in the widest lanes the processor has: AVX's eight floats or
// four doubles where it has them (twice the sums per instruction, the same
// results to the bit: AVX has no fused multiply-add), else SSE's.
template <int kStep, typename T>
int RunOfBlocks(const T* h, int len, const T* x, T* out, int count) {
  return cpu::HasAvx() ? WideBlocksOfSums<kStep>(h, len, x, out, count)
                       : BlocksOfSums<kStep, T, 16>(h, len, x, out, count);
}

}  // namespace ipp_lanes
