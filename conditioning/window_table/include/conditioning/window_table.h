#pragma once

// The cosine-sum windows of the system: one row of coefficients per window
// and the two ways of laying one out. Header only and stateless; each user
// keeps its own name -> window list and its own normalisation.
//
//   centred:   w(t) = a0 + a1 cos t + a2 cos 2t + a3 cos 3t + a4 cos 4t,
//              t = 0 at the window's centre (periodic windows);
//   from edge: w(t) = a0 - a1 cos t + a2 cos 2t - a3 cos 3t + a4 cos 4t,
//              t = 0 at the window's first point (symmetric windows).
// The two are the same window half a period apart (cos k(t + pi) =
// (-1)^k cos kt); they round differently, so the layout is a parameter.

#include <cmath>
#include <cstdint>
#include <numbers>

struct FspCosineSum {
  const char* name;  // what the literature calls it
  long double a[5];
};

inline constexpr FspCosineSum kFspHann{"Hann", {0.5L, 0.5L}};
inline constexpr FspCosineSum kFspHamming{"Hamming", {0.54L, 0.46L}};
inline constexpr FspCosineSum kFspBlackman{"Blackman", {0.42L, 0.5L, 0.08L}};
inline constexpr FspCosineSum kFspRosenfield{"Rosenfield", {0.381L, 0.5L, 0.119L}};
// Harris's 3-term -61 dB (3a) and minimum 3-term (3b, -71 dB) windows, his
// 4-term -74 dB (4a) and minimum 4-term -92 dB (4b) windows.
inline constexpr FspCosineSum kFspBlackmanHarris3a{"Blackman-Harris 3a", {0.44959L, 0.49364L, 0.05677L}};
inline constexpr FspCosineSum kFspBlackmanHarris3b{"Blackman-Harris 3b", {0.42323L, 0.49755L, 0.07922L}};
inline constexpr FspCosineSum kFspBlackmanHarris4a{"Blackman-Harris 4a", {0.40217L, 0.49703L, 0.09892L, 0.00188L}};
inline constexpr FspCosineSum kFspBlackmanHarris4b{"Blackman-Harris 4b",
                                                   {0.35875L, 0.48829L, 0.14128L, 0.01168L}};
// The 5-term flat top of the DSP library's windows.
inline constexpr FspCosineSum kFspFlatTop5{"flat top 5-term",
                                           {0.213283237831627L, 0.414006058783449L, 0.279055911943775L,
                                            0.0861666667911267L, 0.00748812465002295L}};

// Every row, for the tests that check the table.
inline constexpr const FspCosineSum* kFspCosineSums[] = {
    &kFspHann,           &kFspHamming,          &kFspBlackman,         &kFspRosenfield,      &kFspBlackmanHarris3a,
    &kFspBlackmanHarris3b, &kFspBlackmanHarris4a, &kFspBlackmanHarris4b, &kFspFlatTop5,
};

enum class FspCosineLayout { kCentred, kFromEdge };

// The window at angle t in the precision T (double or long double); terms
// whose coefficient is 0 are left out.
template <typename T>
T fspCosineSum(const FspCosineSum& s, T t, FspCosineLayout layout) {
  T v = 0;
  for (int i = 0; i < 5; ++i) {
    if (s.a[i] == 0) continue;
    const int sign = layout == FspCosineLayout::kFromEdge && i % 2 == 1 ? -1 : 1;
    v += sign * static_cast<T>(s.a[i]) * std::cos(i * t);
  }
  return v;
}

// The periodic window of n points centred on point floor(n/2):
// w[k] = the centred sum at t = 2 pi (k - floor(n/2)) / n.
inline void fspCentredCosineWindow(const FspCosineSum& s, double* w, int32_t n) {
  const int32_t h = n / 2;
  for (int32_t k = 0; k < n; ++k) {
    const double t = (k - h) * 2 * std::numbers::pi / n;
    w[k] = fspCosineSum(s, t, FspCosineLayout::kCentred);
  }
}
