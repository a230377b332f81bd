#pragma once

// The amplitude rings of a QAM constellation, shared by the demodulation
// engine and the general demodulation library: the carrier search measures
// the phase clusters of each ring apart, so the symbols are first split by
// their magnitudes into rings of equal width between the smallest and the
// largest magnitude.

#include <algorithm>

namespace fsp {

// How many rings a QAM row with levelsPerAxis levels on each axis is split
// into when n symbols are searched: 3, 5, 9 and 27 for 2, 3, 4 and 8 levels,
// ringsForSixLevels for 6 (the two demodulators differ there: one ring in the
// engine, 15 in the library), one for any other; never more than n / 8 + 1, so
// that a ring holds eight symbols on average.
inline int fspAmplitudeRingCount(int levelsPerAxis, int n, int ringsForSixLevels) {
  int rings = 1;
  switch (levelsPerAxis) {
    case 2: rings = 3; break;
    case 3: rings = 5; break;
    case 4: rings = 9; break;
    case 6: rings = ringsForSixLevels; break;
    case 8: rings = 27; break;
    default: rings = 1; break;
  }
  return std::min(rings, n / 8 + 1);
}

// Puts each of the n magnitudes into one of rings equal-width rings between
// the smallest and the largest (the width widened by 1e-6 so that the largest
// falls in the last ring): ringOf[k] in [0, rings). Returns the rings used:
// rings, or 1 (every symbol in ring 0) when there is at most one ring or
// every magnitude is the same.
inline int fspClassifyAmplitudeRings(const double* magnitudes, int n, int rings, int* ringOf) {
  std::fill(ringOf, ringOf + n, 0);
  if (n <= 0 || rings <= 1) return 1;
  const auto [low, high] = std::minmax_element(magnitudes, magnitudes + n);
  if (!(*high > *low)) return 1;
  const double width = (*high - *low) / rings * 1.000001;
  for (int k = 0; k < n; ++k) ringOf[k] = std::min(static_cast<int>((magnitudes[k] - *low) / width), rings - 1);
  return rings;
}

}  // namespace fsp
