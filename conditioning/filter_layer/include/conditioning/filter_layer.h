#pragma once

// The filter layer: the measurement and reference filters chosen by name
// from the library's shape table, the two user-defined filters, the spread
// copy of the reference filter and the measurement filtering of a record.
// Responses are built lazily on the framework's 2048-point grid and kept
// until the shape, its parameter or the samples per symbol change.
//
// Each carrier builds its own copy with its settings (fsp_add_filter_layer
// in cmake/FspCopies.cmake): the shape table (the library table of nine
// shapes, or the three shapes of the framework), the least samples per
// symbol of the reference filter, the largest interpolation factor of the
// waveform routines and whether fspSymbolsToWaveform starts its first block
// early so that the first outputs see the symbols before them. The copy
// needs the framework (fsp_framework) in the same carrier.

#include <cstdint>

#include "conditioning/conditioning.h"

namespace fsp {

// Kind bits of a shape row.
enum : int32_t {
  kFspShapeOverTime = 1,     // the function gives the impulse response over time in symbols
  kFspShapeReadsUserFilter = 2,  // the function reads the current user-defined filter
};

// One row of the library's shape table. A row without a shape function
// filters with a unit response.
struct FspShapeRow {
  FspFilterShapeEntry entry;
  int32_t kind;
};
// The copy's table (the library's nine shapes, or the framework's three),
// ending with a row whose name is null.
extern const FspShapeRow kFspLibraryShapes[];

constexpr int32_t kFspUserTapsMax = 1024;

// A user-defined filter after interpolation: taps, tap rate in taps per
// symbol, energy centroid in taps and tap count (0 until one is stored).
struct FspUserFilter {
  double tapsRe[kFspGridSize];
  double tapsIm[kFspGridSize];
  double rate;
  double centroid;
  int32_t count;
};

// --- Shapes of the table (time in symbols) ---
void fspShapeHalfSine(double t, double parameter, double* outRe, double* outIm);
void fspShapeRectangle(double t, double parameter, double* outRe, double* outIm);
void fspShapeUser(double t, double parameter, double* outRe, double* outIm);
// The raised-cosine taper: 1 up to c, 0 from c + d, a half cosine between.
double fspRaisedCosineTaper(double u, double c, double d);
// W(t/2) cos(pi v)/(1 - 4 v^2) sin(pi w)/(pi w) with v = a b t/2, w = b t/2.
double fspShapeRCwRC(double t, double a, double b, double c, double d);

// --- Building ---

// Builds a record from the table: 1 rebuilt, 0 unchanged, -1 unknown name
// (selection cleared), a parameter the row refuses (record unchanged) or a
// failed transform. A null name rebuilds the
// selected shape for new samples per symbol.
int32_t fspBuildLibraryFilterResponse(const char* name, double parameter, double samplesPerSymbol,
                                      FspFilterState& record);
// Averages a response over 33 positions one thirty-third of a symbol apart
// (width: samples per symbol), in place.
void fspSpreadFilterResponse(double* re, double* im, double width);

// --- The library's filters ---

// The measurement filter by name (null: brings the selected one up to date
// for the stored rates): 0, or -1 for a missing rate or an unknown name.
int32_t fspSelectMeasurementFilter(const char* name, double parameter);
int32_t fspUpdateMeasurementFilter(const char* name, double parameter);
// The reference filter, built at samples per symbol rounded up and at least
// 16, with its spread copy: 0 or -1 as above.
int32_t fspUpdateReferenceFilter(const char* name, double parameter);
// Whether reference waveforms use the spread copy: 0.
int32_t fspUseSpreadReference(int32_t flag);

// The filter records and user filters, read-only (their owner is the layer).
const FspFilterState& fspMeasurementFilterRecord();
const FspFilterState& fspReferenceFilterRecord();
const FspFilterState& fspSpreadReferenceRecord();
const FspUserFilter& fspUserFilterRecord(bool reference);
// The record reference waveforms are built with: the spread copy while
// fspUseSpreadReference's flag is set, else the reference filter.
const FspFilterState& fspWaveformRecord();
// The user filter the shape "user" reads: the measurement one while the
// measurement filter is built, the reference one while the reference
// filter is built; null before any build.
const FspUserFilter* fspCurrentUserFilter();

// A user-defined filter of n complex taps (tapsQ may be null: real taps)
// at `rate` taps per symbol, for the measurement (reference false) or the
// reference filter: 0, or -1 for n outside 1 .. 1024 or a rate not above 0.
int32_t fspSetUserFilter(bool reference, const double* tapsI, const double* tapsQ, double rate, int32_t n);
// The reference filter by name (a null name is the empty name): as
// fspUpdateReferenceFilter.
int32_t fspSelectReferenceFilter(const char* name, double parameter);
// The names of the selected filters, or null when none is selected.
const char* fspReferenceFilterName();
const char* fspMeasurementFilterName();

// Measurement filtering of a record (flags of fspOverlapProcessCore: 1
// correction, 2 the measurement filter, 4 write back; P interpolation
// phases): brings the measurement filter up to date first. 0, or -1 when
// the block loop stops or fails.
int32_t fspMeasurementFilterCore(double* i, double* q, int32_t flags, int32_t phases, int32_t n, double* outI,
                                 double* outQ);

// --- Reference waveforms from symbols ---
// Both use the spread copy when fspUseSpreadReference set the flag, else
// the reference filter, brought up to date for the stored rates first.

// Samples of the filtered symbols (symbol period s samples) at the
// positions start + k/P samples, k = 0 .. m-1 (symbol 0 at sample 0); symbol
// Q and output Q may be null. Without a selected filter each output is its
// nearest symbol (0 outside the symbols). m, or -1 for a missing rate or P
// above the copy's largest factor (P below 2 counts as 1).
int32_t fspSymbolsToWaveform(const double* symbolI, const double* symbolQ, double start, int32_t phases,
                             int32_t count, double* outI, double* outQ, int32_t m);
// The n symbols filtered at P samples per symbol, output 0 at symbol 0:
// P n samples into out (out Q only with both Q arrays given); without a
// selected filter a hold of each symbol centred on its instant. P n, or -1
// for a missing rate or P above the copy's largest factor (P below 1
// counts as 1).
int32_t fspShapeSymbols(const double* symbolI, const double* symbolQ, int32_t phases, int32_t n, double* outI,
                        double* outQ);

}  // namespace fsp
