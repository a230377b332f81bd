#pragma once

#include "sorrel/VecReal32.h"

#include <cmath>

namespace Sorrel {

// The single-precision value nearest 1e-40, added before the logarithm so
// that a zero reads factor * -40 instead of minus infinity.
inline constexpr float kLogFloor = 1e-40f;

// values[i] += kLogFloor (in place, the values are changed), then
// out[i] = factor * log10(values[i]). out may be values itself.
inline void ToDecibels(VecReal32& out, VecReal32& values, float factor) {
  const int n = values.GetSize();
  for (int i = 0; i < n; ++i) values[i] += kLogFloor;
  if (&out != &values) out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = factor * std::log10(values[i]);
}

}  // namespace Sorrel
