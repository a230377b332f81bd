#pragma once

// The complex tone e^(j (2 pi frequency n + phase)) (conjugated when down)
// in double precision, sample by sample without a sine or cosine per sample:
// each block starts from the exact value at its first sample, and inside the
// block every sample is the previous one times the step e^(j 2 pi frequency).
// The rounding of the step and of the products adds up over one block only,
// so every value stays within 1e-13 of the exact tone.

#include "sorrel/Cplx.h"

#include <cmath>

namespace Sorrel {

class ToneGenerator {
 public:
  static constexpr int kBlock = 512;

  ToneGenerator(double frequency, double phase, bool up)
      : m_frequency(frequency), m_phase(phase), m_sign(up ? 1.0 : -1.0), m_step(Exact(frequency, 0.0)) {}

  // out[k] = tone at sample first + k, for k < count (count <= kBlock).
  void Fill(Cplx64* out, long long first, int count) const {
    if (count <= 0) return;
    // frequency * first reduced to one turn in extended precision, so that a
    // late block starts as accurately as the first.
    const long double turns = static_cast<long double>(m_frequency) * first;
    Cplx64 z = Exact(static_cast<double>(turns - std::floor(turns)), m_phase);
    out[0] = z;
    for (int k = 1; k < count; ++k) {
      z = {z.re * m_step.re - z.im * m_step.im, z.re * m_step.im + z.im * m_step.re};
      out[k] = z;
    }
  }

 private:
  // e^(+-j (2 pi turns + phase)), computed in extended precision.
  Cplx64 Exact(double turns, double phase) const {
    const long double twoPi = 6.283185307179586476925286766559L;
    const long double a = twoPi * turns + phase;
    return {static_cast<double>(std::cos(a)), static_cast<double>(m_sign * std::sin(a))};
  }

  double m_frequency;
  double m_phase;
  double m_sign;
  Cplx64 m_step;
};

}  // namespace Sorrel
