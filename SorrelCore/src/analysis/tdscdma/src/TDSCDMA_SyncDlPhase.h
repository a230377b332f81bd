#pragma once

// Arithmetic of the SYNC-DL frequency and phase estimate: the phase lines of
// a subframe's SYNC-DL, the combination of the five subframes' frequencies,
// and the QPSK phase quadruple that a base station may impose on the SYNC-DL
// from subframe to subframe (S1 = 135, 45, 225, 135 degrees; S2 = 315, 225,
// 315, 45 degrees).

#include "sorrel/VecReal32.h"

namespace Sorrel::tds {

inline constexpr int kSyncDlSubframes = 5;

// Mean and sample standard deviation sqrt(sum (x - mean)^2 / (n - 1)); for
// n < 2 both return 0 and leave mean unchanged.
float stdDev(const float* x, int n, float& mean);
float stdDev(const VecReal32& x, float& mean);

// Least-squares line of the phases against the times t_i = (i + 1) / rate:
// freq = slope / 2 pi (Hz when rate is in Hz), phase0 = intercept.
void FitFreqPhase(const VecReal32& phase, float rate, float& freq, float& phase0);

// For n phases: s[i] = sin(phase[i+1] - phase[i]), c[i] = cos(...), i < n - 1.
void PhaseStepSinCos(VecReal32& s, VecReal32& c, const VecReal32& phase);

// The frequency of the record from the frequencies of the five subframes:
// their mean when it stands out of their spread (|mean| / 4 > standard
// deviation), else 0. spread receives the standard deviation.
float CombineSubframeFrequencies(const float (&freq)[kSyncDlSubframes], float& spread);

// Phase quadruple of the first subframe: type 1 (S1), 2 (S2) or 3 (none),
// its position 0..3 in the quadruple, and the row of the two-quadruple
// pattern (0 S1 S1, 1 S1 S2, 2 S2 S1, 3 S2 S2; -1 none).
struct PhaseQuadruple {
  static constexpr int kS1 = 1, kS2 = 2, kNone = 3;
  int type = kNone;
  int offset = 0;
  int row = -1;
};

// The imposed phase (radians) of entry k (0..7) of pattern row.
float QuadruplePatternPhase(int row, int k);

// Detects the quadruple from the SYNC-DL phases of five subframes (radians,
// after the frequency correction) by their second differences; with trace,
// prints the intermediate values.
PhaseQuadruple DetectPhaseQuadruple(const float (&phases)[kSyncDlSubframes], bool trace);

}  // namespace Sorrel::tds
