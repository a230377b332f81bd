#pragma once

#include "DemodState.h"

namespace Sorrel {

// The fixed arrays of the offset-QPSK analyzer: it works at 8 samples per
// symbol and on half-symbol values, each array at most 81920 values.
struct OqpskBuffers {
  double resampledI[kDemodInputLimit] = {};
  double resampledQ[kDemodInputLimit] = {};
  double halfSymbolI[kDemodInputLimit] = {};  // two samples per symbol
  double halfSymbolQ[kDemodInputLimit] = {};
  double decisionI[kDemodInputLimit] = {};
  double decisionQ[kDemodInputLimit] = {};
  double referenceSymbolI[kDemodInputLimit] = {};
  double referenceSymbolQ[kDemodInputLimit] = {};
  double referenceWaveI[kDemodInputLimit] = {};  // at the working rate
  double referenceWaveQ[kDemodInputLimit] = {};
  double splineI[kDemodInputLimit] = {};
  double splineQ[kDemodInputLimit] = {};
  double fittedI[kDemodInputLimit] = {};
  double fittedQ[kDemodInputLimit] = {};
  double amplitude = 0.0;
  bool startsWithQ = false;  // the burst's first half-symbol belongs to Q
  bool endsWithQ = false;    // its last half-symbol belongs to Q
};

}  // namespace Sorrel
