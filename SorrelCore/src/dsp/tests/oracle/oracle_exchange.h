#pragma once

// What the C interfaces of the reference libraries share: results written
// back as doubles and exceptions turned into their codes.

#include "sorrel/SorrelException.h"

#define ORACLE_API extern "C" __attribute__((visibility("default")))

namespace Sorrel {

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

// Runs f; returns 0, or the code of the SorrelException it threw.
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
