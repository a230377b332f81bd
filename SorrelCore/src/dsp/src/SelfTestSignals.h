#pragma once

// The multi-tone blocks of the source and spectrum self-tests:
// y[i] = sum of a_k exp(j (f_k - centre) T (i 2 pi)), 2 pi the
// single-precision 6.2831855, worked out in double and stored in single
// precision.

#include "sorrel/VecCplx32.h"

#include <cmath>
#include <initializer_list>

namespace Sorrel {

struct SelfTestTone {
  float amplitude;
  double frequency;
};

inline VecCplx32 MultiToneBlock(int n, std::initializer_list<SelfTestTone> tones, double centre, double period) {
  constexpr double kTwoPi = 6.2831855f;
  VecCplx32 y(n);
  for (int i = 0; i < n; ++i) {
    double re = 0, im = 0;
    for (const SelfTestTone& tone : tones) {
      const double phase = (tone.frequency - centre) * period * (i * kTwoPi);
      re += tone.amplitude * std::cos(phase);
      im += tone.amplitude * std::sin(phase);
    }
    y[i] = Cplx32{static_cast<float>(re), static_cast<float>(im)};
  }
  return y;
}

}  // namespace Sorrel
