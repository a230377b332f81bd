#pragma once

// The analysis that fspAnalyzeIQData runs inside its frame.

#include <cstdint>

#include "demod_state.h"

namespace fsp {

// Block filter modes of the driver (flags of fspOverlapProcessCore).
enum : int32_t {
  kFspModeNone = 0,
  kFspModeCorrectInPlace = 5,  // correction table, written back
  kFspModeMeasurementFilter = 2,
  kFspModeFilterInPlace = 6,   // measurement filter, written back
};

// The settings checks, the correction of the record, the preset frequency
// removal and the hand-over to a row's own analysis or to the general
// analysis. 0 or -1 (or the row analysis's result); a check point may
// unwind (FspInterrupted).
int32_t fspRunDriver(FspDemodState& state, double* i, double* q, double* referenceI, double* referenceQ, int32_t n);

// The block filter in a mode with interpolation P (outputs when P >= 1):
// 0, or -1 when the filter layer failed; an interruption unwinds.
int32_t fspBlockFilter(double* i, double* q, int32_t mode, int32_t phases, int32_t n, double* outI, double* outQ);

// Removes a frequency f (radians per symbol) from I and Q in place: the
// phase ramp -k f / samples per symbol.
void fspDerotateBy(const FspDemodState& state, double* i, double* q, int32_t n, double f);

// Steps after the preset removal for a row without an analysis of its own
// (demod_general.cpp): `accumulated` is the frequency removed so far,
// radians per symbol. 0 or -1.
int32_t fspGeneralAnalysis(FspDemodState& state, FspDemodWork& work, double* i, double* q, double* referenceI,
                           double* referenceQ, int32_t n, double accumulated);

// Spline coefficients of the current I and Q over interpolated samples
// 0 .. burst end x P (work.splineI/Q, work.splineIQCount): 0, or -1 when
// the arena refused the scratch.
int32_t fspSplineCurrentSignal(const FspDemodState& state, FspDemodWork& work, int32_t n);
// The spline through the first `count` values y (coefficients m) at t;
// outside them the end pieces extend.
double fspCurrentSignalAt(const double* y, const double* m, int32_t count, double t);
// The instant of symbol k on the current signal's grid (P values a record
// sample), symbol 0 at `offset` record samples.
inline double fspSymbolInstant(int32_t P, double offset, double sps, int32_t k) { return P * offset + k * P * sps; }
// count symbols of the current signal from `offset` (record samples) on,
// one symbol period apart, from the splines of fspSplineCurrentSignal.
void fspExtractSymbols(FspDemodState& state, const FspDemodWork& work, double offset, double* outI, double* outQ,
                       int32_t count);

// A phase brought into (-pi, pi]: phase - trunc(phase / 2 pi) 2 pi, then
// +2 pi at or below -pi, -2 pi above pi.
double fspWrapPhase(double phase);

}  // namespace fsp
