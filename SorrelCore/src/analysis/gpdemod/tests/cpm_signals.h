#pragma once

// Continuous-phase test signals (MSK, GMSK, FSK) for the demodulator's
// end-to-end tests, built from their definition: symbol i (±1) turns the
// phase by 2π h q(t − (i + tau)), q rising from 0 to 1/2 over its
// frequency pulse, centred on the symbol's instant (i + tau) symbols.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace Sorrel {

struct CpmSignal {
  double h = 0.5;         // modulation index
  double bt = 0.0;        // Gaussian filter's bandwidth-time product; 0: square frequency pulse
  int sps = 4;            // samples per symbol
  double tau = 0.0;       // instant of symbol 0, symbols
  double phase = 0.0;     // carrier phase, radians
  double frequency = 0.0; // carrier offset, cycles per symbol
};

// The phase pulse at t symbols from the symbol's instant: the integral of
// the frequency pulse, 1/2 in all.
inline double PhasePulse(double t, double bt) {
  if (bt <= 0.0) return std::clamp((t + 0.5) / 2.0, 0.0, 0.5);
  // A square pulse of one symbol through a Gaussian filter of bandwidth bt:
  // (F(t + 1/2) − F(t − 1/2)) / 2 with F the integral of the Gaussian's
  // cumulative distribution.
  const double sigma = std::sqrt(std::log(2.0)) / (2.0 * std::numbers::pi * bt);
  const auto f = [sigma](double x) {
    const double u = x / sigma;
    const double cdf = 0.5 * std::erfc(-u / std::numbers::sqrt2);
    const double pdf = std::exp(-0.5 * u * u) / std::sqrt(2.0 * std::numbers::pi);
    return x * cdf + sigma * pdf;
  };
  return (f(t + 0.5) - f(t - 0.5)) / 2.0;
}

// n samples of the symbols (±1) with unit amplitude.
inline std::vector<std::complex<double>> CpmSamples(const std::vector<int>& symbols, const CpmSignal& s, int n) {
  std::vector<std::complex<double>> out(n);
  for (int p = 0; p < n; ++p) {
    const double t = static_cast<double>(p) / s.sps;
    double phase = s.phase + 2.0 * std::numbers::pi * s.frequency * t;
    for (size_t i = 0; i < symbols.size(); ++i)
      phase += 2.0 * std::numbers::pi * s.h * symbols[i] * PhasePulse(t - (static_cast<double>(i) + s.tau), s.bt);
    out[p] = std::polar(1.0, phase);
  }
  return out;
}

// Bits in a scrambled order that the seed repeats.
inline std::vector<int> ScrambledBits(int n, unsigned seed) {
  std::vector<int> bits(n);
  for (int& b : bits) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<int>((seed >> 16) & 1u);
  }
  return bits;
}

}  // namespace Sorrel
