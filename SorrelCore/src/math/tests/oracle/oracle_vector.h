#pragma once

// Vectors from and to the doubles the Python reference tests pass through
// ctypes, and the guard that turns an exception into its code.

#include "sorrel/SorrelException.h"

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

// Writes the vector to out (interleaved when complex); returns its length.
template <typename V>
int Store(const V& v, double* out) {
  for (int i = 0; i < v.GetSize(); ++i) {
    if constexpr (V::kComplex) {
      out[2 * i] = v[i].re;
      out[2 * i + 1] = v[i].im;
    } else {
      out[i] = v[i];
    }
  }
  return v.GetSize();
}

// Runs f; 0, or the code of the SorrelException it threw.
template <typename F>
int Guard(F f) {
  try {
    f();
  } catch (const SorrelException& e) {
    return e.code;
  }
  return 0;
}

}  // namespace Sorrel
