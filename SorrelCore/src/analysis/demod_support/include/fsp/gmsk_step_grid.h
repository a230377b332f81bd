#pragma once

// The grid search of the Gaussian-MSK carrier from the phase steps between
// symbols, shared by the demodulation engine and the general demodulation
// library (each starts it from an estimate of its own): a step of a GMSK
// symbol, less the carrier f, lies near +-pi/2 (two equal bits), +-m (a
// change) or +-2 (m - pi/4) (a change on either side), m near 3 pi / 8.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fsp {

// Three rounds of a 63 x 63 grid, the half width w = pi/2 first and divided
// by 32 after each round: carriers from f - w in steps of w / 32, levels m
// from m - 31 w / 128 in steps of w / 128, around the best pair of the round
// before (f and 3 pi / 8 at first). The cost of a pair is the sum over the n
// steps s of the smallest of (|s - f| - pi/2)^2, (|s - f| - m)^2 and
// (|s - f| - 2(m - pi/4))^2; the first smallest below 1e30 wins. afterRow() runs after
// each carrier of the grid (a place to stop). Returns the carrier.
template <class AfterRow>
double fspGmskStepGridFrequency(const double* steps, int n, double f, AfterRow afterRow) {
  constexpr double kPi = std::numbers::pi;
  constexpr int kCandidates = 63;
  double level = 3.0 * kPi / 8.0;
  double width = kPi / 2.0;
  for (int round = 0; round < 3; ++round) {
    const double centreF = f, centreLevel = level;
    double bestCost = 1e30;  // costs at or above it never win
    for (int a = 0; a < kCandidates; ++a) {
      const double candidate = centreF - width + a * width / 32.0;
      for (int b = 0; b < kCandidates; ++b) {
        const double m = centreLevel - 31.0 * (width / 128.0) + b * (width / 128.0);
        const double outer = 2.0 * (m - kPi / 4.0);
        double cost = 0.0;
        for (int j = 0; j < n; ++j) {
          const double x = std::fabs(steps[j] - candidate);
          const double e1 = x - kPi / 2.0, e2 = x - m, e3 = x - outer;
          cost += std::min({e1 * e1, e2 * e2, e3 * e3});
        }
        if (cost < bestCost) {
          bestCost = cost;
          f = candidate;
          level = m;
        }
      }
      afterRow();
    }
    width /= 32.0;
  }
  return f;
}

}  // namespace fsp
