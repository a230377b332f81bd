#pragma once

// The state of one copy of the family-A framework (inside the framework
// only: its work area is sized by the copy's build options).

#include "fsp/family_a.h"

#ifndef FSP_A_MAX_PHASES
#error "FSP_A_MAX_PHASES must be set by the library that carries the framework (fsp_add_family_a)"
#endif
#ifndef FSP_A_SHORT_RECORD_FAILS
#error "FSP_A_SHORT_RECORD_FAILS must be set by the library that carries the framework (fsp_add_family_a)"
#endif

constexpr int32_t kFspAMaxPhases = FSP_A_MAX_PHASES;
constexpr bool kFspAShortRecordFails = FSP_A_SHORT_RECORD_FAILS != 0;
static_assert(kFspAMaxPhases >= 1, "at least one phase");

namespace fsp {

struct FspAState {
  int32_t gridSize;  // 256 or 1024; 0 = none yet

  double correctionRe[kFspAGridLarge];
  double correctionIm[kFspAGridLarge];
  int32_t correctionValid;

  const FspFilterShapeEntry* filterShape;  // what the filter table was built from
  double filterParameter;
  double filterSamplingInterval;
  double filterSymbolPeriod;
  double filterRe[kFspAGridLarge];
  double filterIm[kFspAGridLarge];
  int32_t filterValid;

  // Phase ramp e^(j k 2 pi / (P N)) and the P and N it was built for.
  double rampCos[kFspAGridLarge];
  double rampSin[kFspAGridLarge];
  int32_t rampPhases;
  int32_t rampGrid;

  // Work area of the block filter: one block spectrum per phase, and the
  // input samples of the next block's head saved before a write-back.
  double blockRe[kFspAMaxPhases][kFspAGridLarge];
  double blockIm[kFspAMaxPhases][kFspAGridLarge];
  double savedRe[kFspAGridLarge / 2 + 1];
  double savedIm[kFspAGridLarge / 2 + 1];
};

// The copy's state, zero at load.
FspAState& fspAState();

}  // namespace fsp
