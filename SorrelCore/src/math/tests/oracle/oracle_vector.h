#pragma once

// Vectors from the doubles the Python reference tests pass through ctypes.

namespace Sorrel {

// values holds n numbers, or n (re, im) pairs for the complex classes.
template <typename V>
V Build(const double* values, int n) {
  V v(n);
  for (int i = 0; i < n; ++i) {
    if constexpr (V::kComplex)
      v[i] = {static_cast<typename V::Part>(values[2 * i]), static_cast<typename V::Part>(values[2 * i + 1])};
    else
      v[i] = static_cast<typename V::Part>(values[i]);
  }
  return v;
}

}  // namespace Sorrel
