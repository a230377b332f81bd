#pragma once

// The pulse module's signal-conditioning settings: sampling interval, symbol
// period, display bins, the correction table and measurement filter of its
// family-A framework (conditioning/family_a.h), and the FFT window of the per-pulse
// spectra with its cache. Module-wide, set to their initial values when the
// module is loaded; the operations below are the bodies of the module's
// fsp* setter methods. Not locked: the module runs them under its lock.

#include <cstdint>

#include "conditioning/fft_window.h"
#include "conditioning/filter_shapes.h"

// The largest window (and transform) of the per-pulse spectra.
constexpr int32_t kPulseWindowLargest = 16384;

struct PulseSettings {
  double samplingInterval = 0.0;  // Ts, seconds; 0 until set
  double symbolPeriod = 0.0;      // 1 / symbol rate, seconds; 0 until set
  int32_t bins = 0;               // display bins of the OBW/EBW span; 0 until set
  int32_t windowCode = kFftWindowRect;
  double windowParameter = 0.2;
};

namespace pulse_meas {

// The module's settings.
PulseSettings& pulseSettings();

// The module's measurement-filter shapes: "nyquist" (raised cosine, roll-off
// alpha) and "gaussian" (fspShapeGaussian), ending with an empty row.
extern const FspFilterShapeEntry kPulseFilterShapes[];

// exp(-(ln 2 / 2) (x/B)^2): amplitude 1/sqrt(2) (-3 dB) at x = B; 0 for
// B = 0. The imaginary part is 0.
void fspShapeGaussian(double x, double b, double* outRe, double* outIm);

// Stores Ts (any value): 0.
int32_t fspSetSamplingInterval(double interval);
// Stores the symbol period 1/rate: 0; -1 for a rate not above 0 (or NaN),
// unchanged.
int32_t fspSetSymbolRate(double rate);
// Stores the display bins: 0; -1 for bins < 0, unchanged.
int32_t fspSetBins(int32_t bins);
// The correction table from n gain (dB) and phase (degrees) values, either
// absent: 0; -1 for n other than 256 or 1024 (fspBuildCorrectionTable).
int32_t fspSetCorrectionTable(const double* gainDb, const double* phaseDeg, int32_t n);
// Selects and builds the measurement filter for the current Ts and symbol
// period: 0 (also when the same settings are already built); -1 for a name
// not in kPulseFilterShapes (the filter is then off), and -1 with the filter
// unchanged while Ts or the symbol period is not above 0, or for a NaN
// parameter.
int32_t fspSetMeasurementFilter(const char* name, double parameter);
// Selects the FFT window by exact name (kFftWindowEntries) with its
// parameter: 0; -1 for a name not in the table, window unchanged.
int32_t fspSetFFTWindow(const char* name, double parameter);
// The current window of n points padded to N, with its mean and enbw,
// through the module's window cache (FspWindowCache::Build): 0 or -1.
int32_t fspWindowBuild(double* w, int32_t N, int32_t n, double* mean, double* enbw);

}  // namespace pulse_meas
