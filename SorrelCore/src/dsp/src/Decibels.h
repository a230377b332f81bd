#pragma once

#include "sorrel/VecReal32.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace Sorrel {

// The single-precision value nearest 1e-40, added before the logarithm so
// that a zero reads factor * -40 instead of minus infinity.
inline constexpr float kLogFloor = 1e-40f;

// log10 of a positive finite float without a library call, so that a loop
// of it vectorises: subnormals are scaled by 2^24 first, then
// x = m 2^e with m in [sqrt(1/2), sqrt(2)), log2 m = 2 atanh(s) / ln 2 with
// s = (m - 1) / (m + 1) by its series (truncation below 1e-10), and
// log10 x = (e + log2 m) log10 2: within two units in the last place of
// the result, 1e-7 absolute for results near 0.
inline float Log10OfPositive(float x) {
  // 1 for a subnormal x (exponent field 0), whose scale factor 2^24 is
  // formed on the bits: no selection, so the loop stays branch-free.
  const std::uint32_t subnormal = static_cast<std::uint32_t>((std::bit_cast<std::uint32_t>(x) & 0x7f800000u) == 0u);
  x *= std::bit_cast<float>(0x3f800000u + subnormal * 0x0c000000u);
  // Offsetting the bits by those of sqrt(1/2) moves the exponent step to
  // m = sqrt(2), so no branch picks the range.
  constexpr std::uint32_t kHalfSqrt2 = 0x3f3504f3u;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x) + (0x3f800000u - kHalfSqrt2);
  const int e = static_cast<int>(bits >> 23) - 127 - 24 * static_cast<int>(subnormal);
  const float m = std::bit_cast<float>((bits & 0x7fffffu) + kHalfSqrt2);
  const float s = (m - 1.0f) / (m + 1.0f);
  const float s2 = s * s;
  constexpr float k2OverLn2 = 2.88539008177792681472f;  // 2 / ln 2
  const float log2M =
      k2OverLn2 * s * (1.0f + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 * (1.0f / 9 + s2 * (1.0f / 11))))));
  constexpr float kLog10Of2 = 0.30102999566398119521f;
  return (static_cast<float>(e) + log2M) * kLog10Of2;
}

// log10 of any float: the library's for those that are not positive and
// finite.
inline float Log10(float x) { return x > 0.0f && x <= FLT_MAX ? Log10OfPositive(x) : std::log10(x); }

// values[i] += kLogFloor (in place, the values are changed), then
// out[i] = factor * log10(values[i]). out may be values itself.
inline void ToDecibels(VecReal32& out, VecReal32& values, float factor) {
  const int n = values.GetSize();
  if (&out != &values) out.Resize(n);
  if (n == 0) return;
  float* v = &values[0];
  float* o = &out[0];
  for (int i = 0; i < n; ++i) v[i] += kLogFloor;
  // Negative, infinite or undefined values go to the library, element by
  // element (every value is read before its place is written).
  int outside = 0;
  for (int i = 0; i < n; ++i) outside |= static_cast<int>(!(v[i] > 0.0f)) | static_cast<int>(!(v[i] <= FLT_MAX));
  if (outside == 0) {
    for (int i = 0; i < n; ++i) o[i] = factor * Log10OfPositive(v[i]);
    return;
  }
  for (int i = 0; i < n; ++i) o[i] = factor * Log10(v[i]);
}

}  // namespace Sorrel
