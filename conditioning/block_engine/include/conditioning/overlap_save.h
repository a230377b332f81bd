#pragma once

// The overlap-save block engine: filters a record of at least N samples by
// one or two tables on a grid of N points, each block being N samples of the
// record transformed as they are (circularly). Blocks overlap by N/2, so
// each interior block gives its middle half; when fewer than N + N/2 samples
// remain, the overlap grows to 2N - remaining so that the last block ends at
// the last sample. The first block gives its output from its start and the
// last one up to its end: the first and last N/4 samples of the record carry
// the circular wrap of a single block. Where the filter's impulse response
// lies within lags -N/4 .. N/4, every other sample is its linear convolution.
//
// With P phases it interpolates (out[t P + j] the result at time t + j/P
// samples, by j multiplications with a phase ramp for 1/P sample); with
// write-back the phase-0 result replaces the input, the head of the next
// block being saved before the write-back overwrites it.
//
// The engine keeps no state: tables, ramp and work area are the caller's.
// The family-A framework (N = 256 or 1024) and the pulse module (N = 1024)
// configure it.

#include <cstdint>

#include "conditioning/block_transform.h"

struct FspOverlapSaveSetup {
  int32_t grid;    // N, even, a size the transform takes
  int32_t phases;  // P; below 1 no outputs; 1 the filtered record; above 1 interpolated
  bool writeBack;  // the phase-0 result replaces the input
  const double* tableRe[2];  // N bins each, multiplied in this order; null for none
  const double* tableIm[2];
  const double* rampCos;  // the phase ramp for 1/P sample (read only when P > 1)
  const double* rampSin;
  FspBlockTransform transform;
  // Work area: max(P, 1) block arrays of N values each, and the save area of
  // N/2 + 1 values each.
  double* const* blockRe;
  double* const* blockIm;
  double* savedRe;
  double* savedIm;
  FspBlockCheck check;
};

// Runs the engine over n >= N samples of re/im (both given; out arrays not
// overlapping them, given when P >= 1). Result 0; -1 when the transform
// failed or the check stopped the run (outputs complete up to that block),
// or for n < N (nothing done).
int32_t fspOverlapSave(const FspOverlapSaveSetup& setup, double* re, double* im, int32_t n, double* outRe,
                       double* outIm);
