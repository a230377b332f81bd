#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <numbers>
#include <string>
#include <vector>

#include "GPDemodEngine.h"
#include "demod_log_fixture.h"
#include "demod_signals.h"

namespace Sorrel {

// The phase reduced onto (-period/2, period/2].
inline double Symmetric(double phase, double period) { return phase - period * std::round(phase / period); }

// The fewest of mismatch(offset, k) summed over k < count, over the
// alignments offset < offsets.
template <typename Mismatch>
int FewestMismatches(int offsets, int count, Mismatch mismatch) {
  int best = count;
  for (int offset = 0; offset < offsets; ++offset) {
    int mismatches = 0;
    for (int k = 0; k < count && mismatches < best; ++k) mismatches += mismatch(offset, k) ? 1 : 0;
    best = std::min(best, mismatches);
  }
  return best;
}

// EVM in percent of the state's measured symbols against its reference
// symbols.
inline double SymbolEvmPercent(const DemodState& s) {
  double error = 0.0, power = 0.0;
  for (int k = 0; k < s.symbolCount; ++k) {
    error += std::norm(std::complex<double>(s.measuredI[k] - s.referenceI[k], s.measuredQ[k] - s.referenceQ[k]));
    power += std::norm(std::complex<double>(s.referenceI[k], s.referenceQ[k]));
  }
  return power > 0.0 ? 100.0 * std::sqrt(error / power) : 0.0;
}

}  // namespace Sorrel
