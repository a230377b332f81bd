#pragma once

// Lanes of one precision (GCC and Clang vector extension) for sums the
// compiler would otherwise keep in one lane, as floating-point addition does
// not reassociate. Each lane adds on its own, so a lane keeps the order of a
// scalar sum. The layer's filters and the DSP library's correlation and
// convolution share them.

#include <cstring>

namespace ipp_lanes {

template <typename T>
struct LanesOf;
template <>
struct LanesOf<float> {
  using Type = float __attribute__((vector_size(16)));
};
template <>
struct LanesOf<double> {
  using Type = double __attribute__((vector_size(16)));
};
template <typename T>
using Lanes = typename LanesOf<T>::Type;
template <typename T>
inline constexpr int kLanes = static_cast<int>(sizeof(Lanes<T>) / sizeof(T));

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
template <typename T>
inline constexpr int kBlockOfSums = 4 * kLanes<T>;

// out[j] = the sum over k = 0 .. len - 1, ascending from zero, of
// h[k] * x[j + kStep * k], for the kBlockOfSums<T> outputs j: each output
// the same to the bit as a plain loop. kStep 1 filters (taps given in
// reverse), -1 convolves.
template <int kStep, typename T>
inline void BlockOfSums(const T* h, int len, const T* x, T* out) {
  constexpr int w = kLanes<T>;
  Lanes<T> s0{}, s1{}, s2{}, s3{};
  for (int k = 0; k < len; ++k) {
    const T* p = x + kStep * k;
    const T hk = h[k];
    s0 += hk * LoadLanes(p);
    s1 += hk * LoadLanes(p + w);
    s2 += hk * LoadLanes(p + 2 * w);
    s3 += hk * LoadLanes(p + 3 * w);
  }
  StoreLanes(out, s0);
  StoreLanes(out + w, s1);
  StoreLanes(out + 2 * w, s2);
  StoreLanes(out + 3 * w, s3);
}

}  // namespace ipp_lanes
