#pragma once

// The state of one copy of the family-A framework (inside the framework
// only: its work area is sized by the copy's build options).

#include "conditioning/family_a.h"

#ifndef FSP_A_MAX_PHASES
#error "FSP_A_MAX_PHASES must be set by the library that carries the framework (fsp_add_family_a)"
#endif
#ifndef FSP_A_SHORT_RECORD_FAILS
#error "FSP_A_SHORT_RECORD_FAILS must be set by the library that carries the framework (fsp_add_family_a)"
#endif

#ifndef FSP_A_GRID_LARGEST
#define FSP_A_GRID_LARGEST 1024
#endif
#ifndef FSP_A_DEFAULT_LARGEST_GRID
#define FSP_A_DEFAULT_LARGEST_GRID 0
#endif

constexpr int32_t kFspAMaxPhases = FSP_A_MAX_PHASES;
// A record shorter than the grid (FSP_A_SHORT_RECORD_FAILS 0, 1 or 2): 0
// with nothing written; -1 once a grid was set before the call (0 when the
// call set up the default grid); -1 always.
constexpr bool kFspAShortRecordFails = FSP_A_SHORT_RECORD_FAILS != 0;
constexpr bool kFspAFirstShortRecordFails = FSP_A_SHORT_RECORD_FAILS == 2;
static_assert(kFspAMaxPhases >= 1, "at least one phase");
// The copy's largest grid: the size of its tables and work area, and the
// grid of a filter built before any grid was set.
constexpr int32_t kFspAGridMax = FSP_A_GRID_LARGEST;
static_assert(kFspAGridMax == kFspAGridLarge || kFspAGridMax == kFspAGridHuge, "1024 or 4096");
// What a block filtering with no grid sets up: the largest grid with the
// correction off (true), or the flat correction table of 1024 points.
constexpr bool kFspADefaultLargestGrid = FSP_A_DEFAULT_LARGEST_GRID != 0;

namespace fsp {

struct FspAState {
  int32_t gridSize;  // 256, 1024 or (4096-point copies) 4096; 0 = none yet

  double correctionRe[kFspAGridMax];
  double correctionIm[kFspAGridMax];
  int32_t correctionValid;

  const FspFilterShapeEntry* filterShape;  // what the filter table was built from
  double filterParameter;
  double filterSamplingInterval;
  double filterSymbolPeriod;
  double filterRe[kFspAGridMax];
  double filterIm[kFspAGridMax];
  int32_t filterValid;

  // Phase ramp e^(j k 2 pi / (P N)) and the P and N it was built for.
  double rampCos[kFspAGridMax];
  double rampSin[kFspAGridMax];
  int32_t rampPhases;
  int32_t rampGrid;

  // Work area of the block filter: one block spectrum per phase, and the
  // input samples of the next block's head saved before a write-back.
  double blockRe[kFspAMaxPhases][kFspAGridMax];
  double blockIm[kFspAMaxPhases][kFspAGridMax];
  double savedRe[kFspAGridMax / 2 + 1];
  double savedIm[kFspAGridMax / 2 + 1];
};

// The copy's state, zero at load.
FspAState& fspAState();

}  // namespace fsp
