#pragma once

// Test signals of the demodulation engine's tests and benchmark.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace Sorrel {

// Raised-cosine pulse (roll-off 0.35) at t symbols.
inline double RaisedCosine(double t) {
  constexpr double kPi = std::numbers::pi, kAlpha = 0.35;
  const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
  return sinc * std::cos(kPi * kAlpha * t) / (1.0 - 4.0 * kAlpha * kAlpha * t * t);
}

// Unit-amplitude QPSK symbols (on the diagonals) in a scrambled order that
// the seed repeats.
inline std::vector<std::complex<double>> RandomQpskSymbols(int n, unsigned seed) {
  std::vector<std::complex<double>> symbols(n);
  for (auto& a : symbols) {
    seed = seed * 1103515245u + 12345u;
    a = std::polar(1.0, std::numbers::pi / 4.0 + std::numbers::pi / 2.0 * ((seed >> 16) % 4));
  }
  return symbols;
}

// The symbols shaped with raised-cosine pulses (12 symbols either side) at
// sps samples per symbol.
inline std::vector<std::complex<double>> ShapeRaisedCosine(const std::vector<std::complex<double>>& symbols,
                                                           int sps) {
  const int count = static_cast<int>(symbols.size());
  std::vector<std::complex<double>> out(static_cast<size_t>(count) * sps);
  for (int p = 0; p < count * sps; ++p) {
    const int centre = p / sps;
    for (int k = std::max(0, centre - 12); k <= std::min(count - 1, centre + 12); ++k)
      out[p] += symbols[k] * RaisedCosine(static_cast<double>(p) / sps - k);
  }
  return out;
}

}  // namespace Sorrel
