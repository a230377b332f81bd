#pragma once

// The signal conditioning of the CDMA libraries: the sampling interval and
// chip period, a correction table on an FFT grid of N = 256 or 1024 points,
// two filter slots (slot 1 the equaliser, slot 2 the measurement filter)
// whose responses are chosen by name from the library's shape table, the
// block filter with optional P-fold interpolation, and a linear resampler
// that reads chips out of the interpolated signal.
//
// The block loop is family A's (conditioning/family_a.h): the correction table is
// family A's, and the product of the enabled slots (each conjugated where
// its row says) is installed as family A's filter table whenever a slot or
// the grid changes. Each CDMA library links its own copy of this layer
// (the object library fsp_cdma) beside its own family-A copy, built with
// MAX_PHASES 16 and SHORT_RECORD_FAILS ON, and its own sized transforms with
// a radix-2 capacity of at least 4096 (the tap responses); it defines
// kLibraryConfig once. The state is the copy's static storage and is not
// locked: calls into one copy must not overlap.
//
// Tables are held in FFT bin order (bin 0 DC, bins 1 .. N/2 - 1 positive
// frequencies k/(N dt), bin N/2 and above the negative ones).

#include <cstdint>

#include "conditioning/filter_shapes.h"  // FspShapeFunction

namespace fsp::cdma {

// The largest grid and the largest interpolation factor of the block filter.
inline constexpr int32_t kMaxGrid = 1024;
inline constexpr int32_t kMaxPhases = 16;

// Delay of the cdma2000 transmit phase equaliser the "+Equalizer" filters
// remove, in nanoseconds.
inline constexpr double kEqualizerDelayNs = -1431.0;

// The grid a whole-response fill writes on.
struct ResponseGrid {
  int32_t size;             // N bins
  double symbolPeriod;      // T, seconds (the chip period)
  double samplingInterval;  // dt, seconds
};

// Writes a whole response of grid.size bins for a parameter.
using ResponseFill = void (*)(const ResponseGrid& grid, double parameter, double* re, double* im);

// One row of a shape table, by bin (shape, at the frequency in units of the
// chip rate) or whole (fill); exactly one of the two is set. conjugate: the
// block filter multiplies by the conjugate of the response. A table ends
// with a row whose name is null; names match exactly.
struct ShapeRow {
  const char* name;
  FspShapeFunction shape;
  ResponseFill fill;
  bool conjugate;
};

// What a library that carries the layer configures, defined once by it.
struct LibraryConfig {
  const ShapeRow* shapes;
  // The measurement filter a caller sets is kept (name and parameter), so
  // that the library's analysis can switch to another filter and set the
  // caller's again (SwitchMeasurementFilter, RestoreMeasurementFilter).
  bool keepsMeasurementFilter;
};
extern const LibraryConfig kLibraryConfig;

// The shape table of the 1xEV-DO library: "root nyquist", "cdma2k1x" and
// "equalizer".
extern const ShapeRow kEvDoShapeRows[];

// Flags of fspFilterBlocks.
enum : int32_t {
  kApplyCorrection = 1,  // multiply by the correction table when it is enabled
  kApplyFilters = 2,     // multiply by the enabled filter slots
  kWriteBack = 4,        // the filtered signal replaces the input
};

// --- Settings ---

// Stores dt unchecked; filters already built stay as they are. 0.
int32_t SetSamplingInterval(double interval);
// rate <= 0 (or NaN): -1, nothing stored; else T = 1/rate, 0. Filters
// already built stay as they are.
int32_t SetSymbolRate(double rate);

// The correction table from n gains (dB) and phases (degrees), either absent
// for 0 dB or 0 degrees: n other than 256 or 1024 gives -1 with nothing
// changed; a new grid size rebuilds the enabled slots on it. The correction
// is then enabled; 0.
int32_t fspBuildCorrectionTable(const double* gainDb, const double* phaseDeg, int32_t n);

// Builds slot 1 or 2 from a named row of the shape table and a parameter,
// for the current T and dt (the grid becomes 1024 when none is set). The
// first call after load clears both slots. An unknown name (or none given
// for a rebuild that finds the slot disabled) disables the slot: -1; the
// same row, parameter, T and dt as the slot holds: 0 and no work. A null
// name rebuilds an enabled slot from its own settings; 0.
int32_t fspBuildFilterTable(const char* name, double parameter, int32_t slot);

// The measurement filter by name: a name carrying "+Equalizer" puts the
// equaliser in slot 1 and sets the delay correction, any other clears
// slot 1 and the delay correction; slot 2 takes the name (without the
// suffix) and the parameter. The result is slot 2's; names are read up to
// 255 characters.
int32_t SetMeasurementFilter(const char* name, double parameter);

// For a library that keeps the caller's measurement filter: selects another
// by the same rules without keeping it, and sets the kept one again (-1
// when none was kept, or the library keeps none).
int32_t SwitchMeasurementFilter(const char* name, double parameter);
int32_t RestoreMeasurementFilter();

// --- Filtering ---

// Filters n samples of re/im through family A's block loop (conditioning/family_a.h)
// with the correction and the filter slots the flags select, P-fold
// interpolated into outRe/outIm (n P samples; P = 0: write-back only).
// -1 for P above 16 or n below the grid; with no grid yet the unit
// correction of 1024 points is built first (and a shorter record gives 0,
// nothing written).
int32_t fspFilterBlocks(double* re, double* im, int32_t flags, int32_t phases, int32_t n, double* outRe,
                        double* outIm);

// --- Accessors of the analyses ---

double SamplingInterval();
double SymbolPeriod();
// The grid size N (0 before any).
int32_t GridSize();
// The delay of the selected measurement filter in nanoseconds
// (kEqualizerDelayNs with "+Equalizer", else 0).
double DelayCorrectionNs();

// --- Operations on tables and buffers ---

// In place over n bins: mode 0 (x + jy)(A + jB), mode 1 (x + jy)(A - jB),
// any other mode x A + j y B.
void fspMultiplyTableMode(double* re, double* im, const double* tableRe, const double* tableIm, int32_t n,
                          int32_t mode);

// Reads count samples out of a P-fold interpolated buffer, by linear
// interpolation, from the position x0 (in samples of the signal before the
// interpolation) at steps of s: sample i at (x0 + i s) P in the buffer.
// The positions read must lie inside the buffer (the caller's limit). 0;
// count - 1 when count < 1 (nothing written).
int32_t interpolateIQ(const double* bufRe, const double* bufIm, double x0, int32_t phases, double step,
                      int32_t count, double* outRe, double* outIm);

// --- Shapes the libraries list in their tables ---

// The raised-cosine impulse response at t chips for the roll-off beta.
double fspRaisedCosineImpulse(double t, double beta);

// The cdma2000 transmit phase equaliser (w0 = 2 pi 315 kHz, alpha = 1.36)
// at the frequency f in units of the chip rate 1/T (the current chip
// period): H = (b + ja)/(b - ja) with w = 2 pi f / T in rad/s,
// b = w^2 - w0^2, a = alpha w0 w. |H| = 1; the parameter is not read.
void EqualizerShape(double f, double parameter, double* re, double* im);

// The response that turns a signal shaped by the cdma2000 Spreading Rate 1
// baseband filter (48 taps at 4 samples per chip) into a raised-cosine
// shaped one of roll-off beta (the parameter), on the grid.
void FillCdma2k1x(const ResponseGrid& grid, double beta, double* re, double* im);

}  // namespace fsp::cdma
