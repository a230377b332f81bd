#pragma once

// Time-domain traces from I/Q records: amplitude, instantaneous frequency,
// phase and I/Q de-rotated by a frequency and phase error, and the averaging
// of such traces. Samples are peak volts across 50 ohms, so the power of a
// sample is (I^2 + Q^2) * 0.01 W. Masks hold 0 (valid) or -1 (invalid); the
// phase and frequency traces mark a sample whose I and Q are both exactly 0.
// No function keeps state; each may run in several threads at once.

#include <cstddef>
#include <cstdint>

// x moved by the multiple of 2 pi s that brings it into (-s pi, s pi];
// s <= 0 leaves x unchanged.
double WrapPhase(double x, double s);

// previous + step across masked samples: the step wrapped into (-pi, pi],
// then steered back toward 0 (a step above pi/2 from a positive phase loses
// 2 pi, one below -pi/2 from a negative phase gains it); the sum wrapped
// with s.
double StepPhaseAcrossGap(double previous, double step, double s);

// The level units of the amplitude trace.
enum class AmplitudeUnit { Watt, Volt, Dbm, DbMicroVolt };

// The unit a Latin-1 unit text names: "V", "dBm", "dBuV" or "dB\xB5V";
// any other text is watts.
AmplitudeUnit AmplitudeUnitOf(const char* text);

// ratio clamped into 0 .. 0.977 (below 0 or NaN gives 0).
double ClampAmplitudeRatio(double ratio);

// Power of each sample in the unit (levels of a power not above 0 are
// -1000), mask -1 where the power is below average * ratio or not above 0.
// Gives the mean power in watts (0 for n = 0).
double AmplitudeTrace(double ratio, AmplitudeUnit unit, const double* i, const double* q, size_t n,
                      double* amplitude, int32_t* mask);

// Instantaneous frequency (Hz) between neighbouring samples, center where
// either sample is masked; marks zero samples in mask. Gives the carrier:
// the mean of the values whose phase step lies within +-0.1 pi and whose
// powers differ by at most a factor 2, or center when there are none.
double FrequencyTrace(double center, double deltaT, const double* i, const double* q, int32_t* mask, size_t n,
                      double* freq);

// (i + jq) e^(j (deltaP - 2 pi deltaT deltaF k)) into roti, rotq; marks zero
// samples in mask. Gives the mean running phase over steady samples (as
// FrequencyTrace), 0 when there are none.
double DerotatedTrace(double deltaF, double deltaT, double deltaP, const double* i, const double* q, int32_t* mask,
                      size_t n, double* roti, double* rotq);

// Phase of each sample plus deltaP, followed from sample to sample (across
// masked samples by StepPhaseAcrossGap) and wrapped with scale; marks zero
// samples in mask.
void PhaseTrace(int32_t scale, double deltaP, const double* i, const double* q, int32_t* mask, size_t n,
                double* phase);

// Running averages with count traces (the new one included); the dBm form
// averages the levels as powers.
void AverageTrace(int32_t count, const double* data, const int32_t* mask, double* result, int32_t* resultMask,
                  size_t n);
void AverageDbmTrace(int32_t count, const double* data, const int32_t* mask, double* result, int32_t* resultMask,
                     size_t n);
