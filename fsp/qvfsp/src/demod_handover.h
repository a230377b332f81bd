#pragma once

// Hand-over points: the steps of an analysis and of the filter settings that
// other parts of the library provide (burst detection, symbol count and
// coarse frequency; the estimation passes; decisions, reference and
// results; the FSK and ASK analyses; the reference and user-defined
// filters; the offset-QPSK analysis). Each is one function with its
// contract here, defined by the library's analysis steps (qvfsp_handover)
// or, in a test library, by scripted steps; the offset-QPSK analysis by the
// library's offset-QPSK analyzer (oqpsk_analysis.h) in both.

#include <cstdint>

#include "demod_state.h"
#include "conditioning/filter_layer.h"

namespace fsp {

// --- Burst detection, symbol count and coarse frequency ---

// The coarse frequency estimate of I and Q in radians per symbol (0: none).
double fspCoarseFrequency(FspDemodState& state, const double* i, const double* q, int32_t n);
// The symbol-count step over the record: refreshes the magnitude and phase
// work arrays of the current signal and their spline coefficients
// (work.magnitudeSpline and work.phaseSpline from interpolated sample
// P x first sample on, work.splineOrigin and work.splineCount); the count,
// or -1 with "Too few symbols." logged (data length status -1).
int32_t fspCountSymbols(FspDemodState& state, int32_t n);
// Magnitude and unwrapped phase of n samples into the work arrays.
void magnitudePhaseIQ(FspDemodState& state, const double* i, const double* q, int32_t n);
// outI = magnitude cos(phase), outQ = magnitude sin(phase); the outputs may
// be the inputs.
void polarToIQ(const double* magnitude, const double* phase, double* outI, double* outQ, int32_t n);

// --- Estimation passes ---

// Estimation pass 0 or 1 over the current signal: burst, symbol offset
// (within the first symbol, from the first sample), frequency error found
// in this pass (radians per symbol, in state.frequencyError), phase offset,
// first and last sample. Negative on failure (message logged).
int32_t fspEstimationPass(FspDemodState& state, int32_t pass, int32_t n);

// --- Decisions, reference and results ---

// The symbol amplitude from count symbols from `first` on.
void fspMeasureSymbolAmplitude(FspDemodState& state, const double* symbolsI, const double* symbolsQ, int32_t first,
                               int32_t count);
// Reference alignment (the MSK/GMSK form for those rows): the ideal signal
// into the reference arrays, the reference symbols, the phase offset found
// (state.phaseOffset). 0 or -1.
int32_t fspAlignReference(FspDemodState& state, double* i, double* q, double* referenceI, double* referenceQ,
                          int32_t n);
// The reference scale factor, refining the frequency error (state, radians
// per symbol), phase offset and symbol offset, from the splines of the
// current signal (fspSplineCurrentSignal, made by the caller).
double fspReferenceScale(FspDemodState& state);
// The origin offset from count measured symbols from `first` on.
void fspEstimateOriginOffset(FspDemodState& state, int32_t first, int32_t count);

// --- FSK and ASK ---

// The FSK analysis after pass 1 (symbol count, offset and frequency
// estimate in the state): measured and reference symbols (frequencies in
// Hz), the reference arrays (when given) and the caller's record from the
// symbol offset on rewritten as the instantaneous frequency in Hz, over at
// most n - symbol offset samples. 0, or -1 when the arena refused scratch.
int32_t fspAnalyzeFsk(FspDemodState& state, double* i, double* q, double* referenceI, double* referenceQ,
                      int32_t n);
// The ASK analysis: symbol amplitude (high level), amplitude range, the
// frequency error over the symbols, measured symbols (magnitudes), the
// caller's record rewritten as its envelope. 0, or -1 (arena).
int32_t fspAnalyzeAsk(FspDemodState& state, double* i, double* q, int32_t n);

// --- The row analysis of "OQPSK" (modulation_table.h) ---

int32_t fspAnalyzeOffsetQpsk(double* i, double* q, double* referenceI, double* referenceQ, int32_t n);

// --- Measurement and reference filters ---
// fspSelectReferenceFilter, fspReferenceFilterName, fspMeasurementFilterName
// and fspSetUserFilter: the library's filter layer (conditioning/filter_layer.h).

}  // namespace fsp
