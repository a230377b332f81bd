#pragma once

#include "DemodState.h"

namespace Sorrel {

// Working samples per symbol of the offset-QPSK analyzer.
inline constexpr int kOqpskWorkingResolution = 8;
// Its block at the working rate (an input of one sample per symbol grows
// eightfold) and its half-symbol values (two per symbol).
inline constexpr int kOqpskWorkingCapacity = kOqpskWorkingResolution * kDemodInputLimit;
inline constexpr int kOqpskHalfSymbolCapacity = 2 * kDemodInputLimit;

// The fixed arrays of the offset-QPSK analyzer.
struct OqpskBuffers {
  double mixedI[kOqpskWorkingCapacity] = {};  // the block with its carrier removed
  double mixedQ[kOqpskWorkingCapacity] = {};
  double halfSymbolI[kOqpskHalfSymbolCapacity] = {};  // two samples per symbol
  double halfSymbolQ[kOqpskHalfSymbolCapacity] = {};
  double decisionI[kOqpskHalfSymbolCapacity] = {};
  double decisionQ[kOqpskHalfSymbolCapacity] = {};
  double referenceSymbolI[kOqpskHalfSymbolCapacity] = {};
  double referenceSymbolQ[kOqpskHalfSymbolCapacity] = {};
  double referenceWaveI[kOqpskWorkingCapacity] = {};  // at the working rate
  double referenceWaveQ[kOqpskWorkingCapacity] = {};
  double splineI[kOqpskWorkingCapacity] = {};
  double splineQ[kOqpskWorkingCapacity] = {};
  double fittedI[kOqpskHalfSymbolCapacity] = {};
  double fittedQ[kOqpskHalfSymbolCapacity] = {};
  double amplitude = 0.0;
  bool startsWithQ = false;  // the burst's first half-symbol belongs to Q
  bool endsWithQ = false;    // its last half-symbol belongs to Q
};

}  // namespace Sorrel
