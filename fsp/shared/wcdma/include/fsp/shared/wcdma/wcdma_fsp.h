#pragma once

// The fsp settings and the signal conditioning that the W-CDMA libraries
// (downlink and uplink) carry in the same form, on the carrier's own
// family-A copy (conditioning/family_a.h): sampling interval and chip rate,
// correction table, measurement filter ("root nyquist"), reference-filter
// and modulation-type names, frequency error and its search range, the
// constant result getters, the block filter with the filter kept up to date
// with the rates, and linear interpolation of a conditioned record. The
// symbol rate of these libraries is the chip rate. Calls must not overlap.

#include <cstdint>

#include "conditioning/family_a.h"

namespace fsp::wcdma {

constexpr int32_t kNameRoom = 64;  // names of up to 63 characters

struct FspSettings {
  double samplingInterval;          // Ts, seconds
  double chipPeriod;                // Tc = 1 / chip rate, seconds
  double frequencyError;            // Hz
  double maximumFrequencyError;     // Hz
  char modulationType[kNameRoom];
  char referenceFilter[kNameRoom];
  double referenceFilterParameter;
  double originOffsetI, originOffsetQ;  // the pair fspGetOriginOffset hands out
};

// The fsp settings of the library's one analysis state; each library that
// carries this piece defines it.
FspSettings& wcdmaFspSettings();

// The measurement-filter shapes: "root nyquist" only.
extern const FspFilterShapeEntry kWcdmaFilterShapes[];

// Sampling interval Ts (stored unchecked) and chip rate (> 0, else -1, Tc
// unchanged). Either rebuilds an enabled measurement filter for the new
// rates; 0.
int32_t setSamplingInterval(double interval);
int32_t setSymbolRate(double rate);

// The correction table (fspBuildCorrectionTable: n 256 or 1024, else -1
// with nothing changed; a new n becomes the grid and rebuilds the filter).
int32_t setCorrectionTable(const double* amplitudeDb, const double* phaseDeg, int32_t n);

// Selects the measurement filter by name (null counts as ""): -1 unless
// both rates are > 0 (nothing changed); -1 for an unknown name or a
// parameter the shape refuses, the filter then disabled; else the table is
// built unless the same shape, parameter and rates were built already; 0.
int32_t setMeasurementFilter(const char* name, double parameter);

// Reference filter: a null name clears the stored name, 0; a name of 64 or
// more characters -1 (nothing changed); else name and parameter stored, 0.
int32_t setReferenceFilter(const char* name, double parameter);

// Modulation type: stored when shorter than 64 characters, 0; -1 for a
// longer or null name (nothing changed). The analyses do not read it.
int32_t setModulationType(const char* name);

// The known frequency error (Hz), stored; 0. The search range: a negative
// value is stored as 0; 0.
int32_t setFrequencyError(double error);
int32_t setMaximumFrequencyError(double error);

// The fsp result getters these libraries never set: 0.0, 0; -1 for a null
// output.
int32_t deliverZero(double* out);

// The stored origin-offset pair; -1 for a null output.
int32_t deliverOriginOffset(double* offsetI, double* offsetQ);

// The block filter over n samples (fspFilterBlocks with the kFspA* flags and
// P phases), the measurement filter first rebuilt if the rates changed.
int32_t conditionSamples(double* i, double* q, int32_t n, int32_t flags, int32_t phases, double* outI,
                         double* outQ);

// The value of a source interpolated P times at input position x (in
// samples): b = x P (x when P <= 1), k = int(b); out = (1 - (b - k))
// src[k] + (b - k) src[k + 1] for I and Q; returns k. The caller keeps
// k + 1 inside the source.
int32_t interpolateIQ(const double* srcI, const double* srcQ, double x, int32_t phases, double* outI, double* outQ);

// Resamples count chips from input position x: chip c is the value of
// interpolateIQ at x + c R (R samples per chip). The caller keeps the last
// position's k + 1 inside the source.
void resampleChips(const double* srcI, const double* srcQ, double x, double samplesPerChip, int32_t phases,
                   int32_t count, double* outI, double* outQ);

// Measurement-filter tables built since load (a rebuild that did work).
int32_t measurementFilterBuilds();

}  // namespace fsp::wcdma
