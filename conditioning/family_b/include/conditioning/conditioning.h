#pragma once

// The signal-conditioning framework (family B): prepares I/Q signals before
// they are measured. It removes the measured response of the signal path
// with a correction table, applies a measurement filter chosen by name, and
// can interpolate by an integer factor P, all by fast convolution on one
// fixed grid of 2048 frequency points in overlapping blocks of 1024 samples.
//
// Every library or module that carries the framework links its own copy
// (the object library fsp_framework, symbols hidden), so each has its own
// state: rates, tables and filters set through one are unknown to another.
// The interface is C++ (namespace fsp): a library exports its own names,
// each through its guarded entry, never the framework's.
//
// The 2048-point grid, with fs = 1 / sampling interval: bin k is the
// frequency k fs / 2048 for k = 0 .. 1023, (k - 2048) fs / 2048 for
// k = 1025 .. 2047, and bin 1024 is +-fs/2. Every table of the framework
// (correction, filter response, phase shift) is held in this order.
//
// Use:
//   fspStoreSamplingInterval(1 / fs); fspStoreSymbolRate(rate);
//   fspBuildFlatnessTable(dB, degrees, n);        // optional correction
//   fspSelectFilter("root nyquist", 0.22);        // optional filter
//   fspOverlapProcessCore(i, q, 3, 1, n, outI, outQ);
// The state takes no lock of its own: whoever carries a copy serialises
// every call into it, the table builders (fspBuildFlatnessTable) included.
// A module calls its own copy under its module lock (frame::ModuleCall); a
// library's exports are called under the lock its fronting module takes
// around every call into that library. Only fspInterruptRun may come from
// any thread.

#include <cstdint>

#include "conditioning/filter_shapes.h"  // FspFilterShapeEntry and the shape functions

// Sizes of the grid and of the blocks.
constexpr int kFspGridSize = 2048;
constexpr int kFspBlockSize = 1024;
constexpr int kFspBlockMargin = 512;  // zero samples each side of a block

// Flags of fspOverlapProcessCore (other bits are ignored).
enum : int {
  kFspApplyCorrection = 1,  // the correction table, when it is valid
  kFspApplyFilter = 2,      // the measurement filter, when a shape is selected
  kFspWriteBack = 4,        // the phase-0 result replaces the input
  kFspCarrierSearch = 8,    // note the carrier bin (fspCarrierBin)
  kFspSkipBlockCheck = 256, // the library's block check (fspSetBlockCheck) is not called
};

namespace fsp {

// A built filter: its response on the grid and what it was built from.
struct FspFilterState {
  const FspFilterShapeEntry* shape;  // null = no filter
  double parameter;
  double samplesPerSymbol;
  double responseRe[kFspGridSize];
  double responseIm[kFspGridSize];
};

// --- State ---

// The library's state lives in the framework (zero at load) and is reached
// only through these functions and the ones below.
// The stored sampling interval in seconds; 0 while none is set.
double fspSamplingInterval();
// The stored symbol period in seconds; 0 while none is set.
double fspSymbolPeriod();
// The bin (0 .. 2047) of the largest |X|^2 of the corrected and filtered
// block spectra seen by the last run with kFspCarrierSearch (the first such
// bin of the first block holding it); 0 before any.
int32_t fspCarrierBin();
// Returns the state to what it is at load: no rates, correction and filter
// off, no carrier bin. Not while a run is active (-1, nothing changed); 0.
int32_t fspResetConditioning();

// --- Transform ---

// The complex FFT the framework's tables and blocks use, with the conventions
// of conditioning/fft_ipp.h (n < 0 inverse; forward scaled by 1/N).
using FspTransformInPlace = int32_t (*)(int32_t n, double* re, double* im);
using FspTransformCopy = int32_t (*)(int32_t n, const double* inRe, const double* inIm, double* outRe,
                                     double* outIm);
// Chooses the library's transform: the single-precision platform FFT
// (fspFftIpp, the default) or, for double precision, the library's
// multi-size radix-2 transform (fspFftSlotInPlace, fspFftSlotCopy). Null
// arguments return to the default. Set before the first table is built.
// The copy must give the values the in-place form gives on a copy of its
// input: the block loop uses either.
void fspUseTransform(FspTransformInPlace inPlace, FspTransformCopy copy);
// The chosen transform, in place and out of place (outputs apart from inputs).
int32_t fspTransformInPlace(int32_t n, double* re, double* im);
int32_t fspTransform(int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm);

// The chosen transform in two steps, when it has them: `order` writes n
// points (outputs apart from inputs) in the order `inPlaceOrdered` reads,
// which then gives the in-place transform's values (both 0, or -1 when they
// refuse the size or the arrays). The block loop's
// interpolation phases use them. fspUseTransform clears them, so set them
// after it; nulls: none.
using FspTransformOrder = int32_t (*)(int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm);
using FspTransformOrdered = int32_t (*)(int32_t n, double* re, double* im);
void fspUseTransformSteps(FspTransformOrder order, FspTransformOrdered inPlaceOrdered);

// --- Rates and correction table ---

// Stores the sampling interval (seconds) when it is greater than 0: 0.
// Otherwise (also NaN) -1, and the stored value stays. Does not rebuild the
// filter: select it again (or fspUpdateFilter(nullptr, 0)) for the new rate.
int32_t fspStoreSamplingInterval(double seconds);
// Stores the symbol period 1/rate when rate is greater than 0: 0; else -1.
int32_t fspStoreSymbolRate(double rate);

// Builds the correction table from a measured response of n points, in FFT
// order of its own length: amplitude in dB and phase in degrees. The table
// multiplies by 10^(-dB/20)·e^(-j·phase), so the measured gain and phase are
// divided out. Either array may be
// absent (0 dB, 0 degrees); both absent switch the correction off. n is 64,
// 128, 256 or 512, or a multiple of 1024 (then every (n/1024)-th point is
// used). 0, or -1 for another n with table and valid flag unchanged.
int32_t fspBuildFlatnessTable(const double* amplitudeDb, const double* phaseDeg, int32_t n);

// Builds a correction spectrum as fspBuildFlatnessTable builds the library's
// table (either array may be absent: 0 dB, 0 degrees), but into the
// caller's re and im (kFspGridSize values each): for an owner that keeps a
// correction of its own (fspOverlapProcessBlocks with an
// FspCorrectionSpectrum). 0; -1 for a null output, a length the table
// cannot take or a failed transform, with re and im unchanged.
int32_t fspBuildCorrectionSpectrum(const double* amplitudeDb, const double* phaseDeg, int32_t n, double* re,
                                   double* im);

// --- Measurement filter ---

// The shape table: "root nyquist" and "nyquist" (parameter: roll-off alpha)
// and "gauss" (bandwidth-time product BT, greater than 0), ending with an
// empty row.
extern const FspFilterShapeEntry kFspFilterShapes[];

// Selects the measurement filter by name (null = the empty name, which
// matches no shape) and builds it for the stored rates; see fspUpdateFilter.
int32_t fspSelectFilter(const char* name, double parameter);
// -1 when a rate is missing (filter unchanged); else builds the framework's
// filter for samples per symbol = symbol period / sampling interval and
// gives 0, or -1 for an unknown name (filter off) or a parameter the shape
// refuses (filter unchanged). A null name rebuilds the selected shape for
// the current rates.
int32_t fspUpdateFilter(const char* name, double parameter);
// Builds the response of a shape (kFspFilterShapes) for samples per symbol
// into a state, rotated on the grid so that its centre (frequency 0 of the
// shape) lies on centreBin (taken modulo 2048), then cut to 1024 lags like
// every filter. Always builds: 0; -1 for an unknown name or a parameter the
// shape refuses (state unchanged).
int32_t fspBuildCentredFilterResponse(const char* name, double parameter, double samplesPerSymbol,
                                      int32_t centreBin, FspFilterState* state);
// Builds a filter response into any state: 1 built, 0 nothing to do (same
// shape, parameter and samples per symbol; or null name with no shape or
// unchanged samples per symbol), -1 unknown name (state's shape cleared) or
// a parameter the shape refuses (state unchanged). The response keeps the
// 1024 impulse-response lags -512 .. 511.
int32_t fspBuildFilterResponse(const char* name, double parameter, double samplesPerSymbol, FspFilterState* state);
// The same with the names looked up in the caller's shape table (a library
// whose shapes differ from kFspFilterShapes); the form above calls it with
// kFspFilterShapes.
int32_t fspBuildFilterResponse(const FspFilterShapeEntry* shapes, const char* name, double parameter,
                               double samplesPerSymbol, FspFilterState* state);

// Builds the response of one row for samples per symbol into a state,
// always (no lookup, no cache): the row's function read over frequency in
// units of the symbol rate, or with overTime over time in symbols (lags
// -512 .. 511 sampled at 1 / samplesPerSymbol and scaled by 2048 /
// samplesPerSymbol). 0; -1 for a null row or shape, samples per symbol not
// above 0, or a failed transform (state unchanged).
int32_t fspBuildShapeResponse(const FspFilterShapeEntry* row, double parameter, double samplesPerSymbol,
                              bool overTime, FspFilterState* state);

// --- Block processing ---

// Applies correction and filter to n I/Q samples by fast convolution (zero
// delay, the input's length). With P = phases >= 1, outI/outQ receive n*P
// samples interleaved by phase: out[t*P + k] is the result at time t + k/P
// samples. With kFspWriteBack the phase-0 result replaces inI/inQ. inQ may
// be null (zero Q input, only inI written back); outQ may be null (not
// written). Output arrays need no clearing; nothing carries from one call
// to the next.
// Result 0; -1 when the run was interrupted (outputs written up to the
// current block), or when inI is null, or outI is null with P >= 1
// (nothing done).
int32_t fspOverlapProcessCore(const double* inI, const double* inQ, int32_t flags, int32_t phases, int32_t n,
                              double* outI, double* outQ);
// The block loop under fspOverlapProcessCore, with the filter given as a
// state (null or no shape = none); flags kFspApplyCorrection, kFspWriteBack,
// kFspCarrierSearch and kFspSkipBlockCheck only. inI/inQ are written only with kFspWriteBack. Result 0;
// -1 when a core run it belongs to was interrupted or the block check said
// stop, or when inI is null, or outI is null with P >= 1 (nothing done).
int32_t fspOverlapProcessBlocks(double* inI, double* inQ, int32_t flags, int32_t phases, const FspFilterState* filter,
                                int32_t n, double* outI, double* outQ);
// A correction spectrum on the grid that the caller keeps (a library with
// one per receive channel): applied with kFspApplyCorrection when enabled.
struct FspCorrectionSpectrum {
  const double* re;
  const double* im;
  bool enabled;
};
// The block loop with the caller's correction spectrum in place of the
// library's own table; otherwise as above (the form above calls this one).
int32_t fspOverlapProcessBlocks(double* inI, double* inQ, int32_t flags, int32_t phases,
                                const FspCorrectionSpectrum& correction, const FspFilterState* filter, int32_t n,
                                double* outI, double* outQ);
// One block of n <= kFspGridSize - 2 kFspBlockMargin samples through the
// block loop with the given filter and P >= 1 phases (no correction, flags
// 0 otherwise): each phase's whole frame, kFspGridSize values with index 0
// at kFspBlockMargin samples before the block's first sample, is
// transformed back straight into frameRe[k] and frameIm[k], k = 0 .. P - 1
// (arrays apart from the input and from each other; only the phases with
// phaseWanted[k] set unless it is null, the arrays of phases left out are
// not written), and nothing is added up. These are the frames the block
// loop of fspOverlapProcessBlocks adds for a block with the same samples, to
// the bit, so a caller can keep a block's frames for several overlapping
// runs. Result as fspOverlapProcessBlocks; -1 without the arrays, P < 1 or
// n too long.
int32_t fspOverlapProcessFrameInto(const double* inI, const double* inQ, int32_t phases, const FspFilterState* filter,
                                   int32_t n, double* const* frameRe, double* const* frameIm,
                                   const bool* phaseWanted = nullptr);
// The block loop without interpolation outputs: correction, the given
// filter and the carrier search as the flags ask (kFspApplyCorrection,
// kFspWriteBack, kFspCarrierSearch; the filter is the argument, not the
// flag), the result written back into i/q with kFspWriteBack. Result as
// fspOverlapProcessBlocks.
int32_t fspOverlapProcessInPlace(double* i, double* q, int32_t flags, const FspFilterState* filter, int32_t n);
// Stops the active run after its current block: 0, or -1 when no run is active.
int32_t fspInterruptRun();

// The library's block check: the block loop calls it after every block
// (numbered from 0 in each call of the loop), unless the flags carry
// kFspSkipBlockCheck, before it looks at the run flag. A false result stops
// the loop, which returns -1 with the outputs written up to that block; a
// core run then ends as it does normally (its run state cleared), with -1.
// The check must not throw. Null removes it; set it outside a run.
using FspBlockCheck = bool (*)(void* context, int32_t block);
void fspSetBlockCheck(FspBlockCheck check, void* context);

// --- Spectrum tables ---

// Phase ramp on the grid: entry k = e^(j k step) for k = 0 .. 1023, entry
// 2048 - k its conjugate, entry 1024 = e^(-j 1024 step). Multiplying a
// spectrum by it advances the signal by step * 2048 / (2 pi) samples.
void fspMakeShiftTable(double* cosTable, double* sinTable, double step);
// re + j im <- (re + j im) (tableRe + j tableIm) over the 2048 bins.
void fspMultiplyTable2048(double* re, double* im, const double* tableRe, const double* tableIm);
// out = in * table over 2048 bins (count is not read); in and out may be the
// same arrays.
void fspMultiplyTableTo(const double* inRe, const double* inIm, int32_t count, double* outRe, double* outIm,
                        const double* tableRe, const double* tableIm);
// position > 0: adds src[0 .. addCount-1] onto dst[0], dst[stride], ... and
// stores src[addCount .. addCount+copyCount-1] into the strided places after
// them. position <= 0: skips the first addCount samples of src and stores the
// next copyCount from dst[0] on. A count <= 0 does nothing. src and dst must
// not overlap.
void fspAccumulateStrided(const double* src, double* dst, int32_t stride, int32_t addCount, int32_t copyCount,
                          int32_t position);

}  // namespace fsp
