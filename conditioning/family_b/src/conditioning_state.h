#pragma once

// The framework's state (inside the framework only; tests reach it through
// conditioning/testing.h).

#include <atomic>
#include <cstdint>

#include "conditioning/conditioning.h"

namespace fsp {

// The framework's state, one per library, all zero at load.
struct FspConditioningState {
  double samplingInterval;  // seconds; 0 = not set
  double symbolPeriod;      // seconds; 0 = not set
  double correctionRe[kFspGridSize];
  double correctionIm[kFspGridSize];
  int correctionValid;  // 1 when the table applies
  FspFilterState filter;  // the measurement filter

  // Work area of the block processing: nothing is allocated per run.
  double spectrumRe[kFspGridSize];
  double spectrumIm[kFspGridSize];
  double outputRe[kFspGridSize];  // phase 0
  double outputIm[kFspGridSize];
  double phaseRe[kFspGridSize];  // phases 1 .. P-1
  double phaseIm[kFspGridSize];
  double tailRe[kFspBlockMargin];  // results held back while writing into the input
  double tailIm[kFspBlockMargin];
  double orderedRe[kFspGridSize];  // the block spectrum in the transform steps' order
  double orderedIm[kFspGridSize];
  double rampOrderedRe[kFspGridSize];  // the shift ramp in that order
  double rampOrderedIm[kFspGridSize];
  // A group of phase frames, added onto the outputs together (the block
  // engine's kFspFrameGroup frames).
  double groupRe[8 * kFspGridSize];
  double groupIm[8 * kFspGridSize];
  double shiftCos[kFspGridSize];
  double shiftSin[kFspGridSize];
  int shiftPhases;  // the P of the shift table; 0 = none
  // The bin (0 .. 2047) of the largest |X|^2 of the corrected and filtered
  // block spectra seen by the last run with kFspCarrierSearch (the first
  // such bin of the first block holding it).
  int32_t carrierBin;

  // 1 while a run of fspOverlapProcessCore is active; cleared by
  // fspInterruptRun to stop it after the current block.
  std::atomic<int> runFlag;
  bool runActive;  // a core run is in progress (read only by its own thread)

  // The library's block check (fspSetBlockCheck); null for none.
  FspBlockCheck blockCheck;
  void* blockCheckContext;
};

// The library's state.
FspConditioningState& fspConditioningState();
// The steps of fspUseTransformSteps (null: none).
FspTransformOrder fspTransformOrderStep();
FspTransformOrdered fspTransformOrderedStep();

}  // namespace fsp
