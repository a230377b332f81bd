#pragma once

// The shared I/Q routines that read this library's arena and state.

#include <cstdint>

#include "demod_state.h"

namespace fsp {

// splineSetupUniform (fsp/iq_routines.h) with its scratch of n doubles taken
// from the work arena and released before it returns: 0; -1 when the arena
// refuses the block (m not written).
int32_t splineSetupUniformArena(const double* y, int32_t n, double* m);
// splineSetupUniformPair (the two splines of one record together) likewise.
int32_t splineSetupUniformPairArena(const double* y0, const double* y1, int32_t n, double* m0, double* m1);

// Scales I and Q in place by factor over the analysed samples [first
// sample, last sample) of the state, clipped to the n samples of the arrays.
void scaleWindowIQ(const FspDemodState& state, double* i, double* q, double factor, int32_t n);

}  // namespace fsp
