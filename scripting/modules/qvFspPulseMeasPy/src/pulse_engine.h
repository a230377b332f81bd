#pragma once

// The pulse measurement engine of qvFspPulseMeasPy. Given an I/Q record it
// conditions the samples (the module's family-A block filter), forms the
// power trace, finds the pulses by threshold crossings confirmed over 18
// samples and measures each one: straight lines on the rising edge, the top,
// the falling edge and the bottom, their intersections, the on and off
// periods, the 50 % width and the powers, then the spectrum of the on period
// (channel power, occupied and emission bandwidth) and its phase results.
//
// Everything lives in module-wide storage without locks (the parameters, the
// snapshot of the conditioning settings, the table of 1001 pulse records,
// the spectrum and phase work arrays): the module runs every call under its
// lock. Powers are in watts of a peak voltage across 50 ohm,
// (I^2 + Q^2) / 100; all lines of a pulse are in x = sample index - rise1.

#include <cstdint>

#include "conditioning/carrier_steps.h"  // fspUnwrapPhase, shared with the other computing modules

// Limits of one analysis.
constexpr int32_t kPulseMaxSamples = 262144;  // samples used of a record (and phase values)
constexpr int32_t kPulseMaxRecords = 1001;    // pulses measured
constexpr int32_t kPulseConfirmSamples = 18;  // samples that confirm an edge
constexpr int32_t kPulseGuardSamples = 256;   // samples at either end that never hold an edge
constexpr int32_t kPulseMinSpectrumLength = 20;
constexpr int32_t kPulseMaxSpectrumLength = 16384;  // also the largest transform
constexpr int32_t kPulseSmallestTransform = 64;

// Marks of results that could not be measured.
constexpr double kPulseNoPhase = -999.0;   // phase and frequency spread
constexpr double kPulseSpreadBeyondLimit = -990.0;

// The measurement parameters (pulseSetMeasParams).
struct PulseMeasParams {
  double threshold = 0.0;         // W
  double channelBandwidth = 0.0;  // Hz
  double obwRatio = 0.0;          // fraction of the power inside the occupied bandwidth
  double ebwRatio = 0.0;          // power ratio of the emission-bandwidth level to the peak
  int32_t ppPhaseOffset = 0;      // samples into the on period for the pulse-to-pulse phase
  double freqOffset = 0.0;        // Hz; removed before the phase measurement, estimated in mode 2
};

// The conditioning settings an analysis works with, taken at its start.
struct PulseSnapshot {
  double samplingInterval = 0.0;  // Ts, seconds
  int32_t bins = 0;               // display bins
};

// The results of one pulse.
struct PulseRecord {
  double aRise1 = 0, bRise1 = 0, aTop = 0, bTop = 0, aFall = 0, bFall = 0, aBtm = 0, bBtm = 0, aRise2 = 0,
         bRise2 = 0;
  double xRise1Top = 0, xTopFall = 0, xFallBtm = 0, xBtmRise2 = 0;
  double onPower = 0, onMaxPower = 0, onMinPower = 0, offPower = 0;
  double phaseForPPPhase = 0, chanPower = 0, pwThreshold = 0;
  double obwLeft = 0, obwRight = 0, ebwLeft = 0, ebwRight = 0, carrierFreq = 0;
  int32_t rise1 = -1, fall = 0, rise2 = 0;  // rise2 = -1 without a next rise
  int32_t pwStart = 0, pwEnd = 0, onStart = 0, onEnd = 0, offStart = 0, offEnd = 0;
  int32_t onMaxPos = 0, spanPoints = 0;
};

// Results of pulseFindPulses (besides a count of 1 .. 1001, and 0 for
// nData < 0) and of pulseMeasureOne.
enum : int32_t {
  kPulseNoOffPeriod = -2,
  kPulseNoRise = -4,
  kPulseNoFall = -5,
  kPulseTopTooShort = -6,
  kPulseBottomTooShort = -7,
  kPulseBadGeometry = -8,
  kPulseLonePulse = -9,
};

namespace pulse_meas {

PulseMeasParams& pulseMeasParams();
PulseSnapshot& pulseSnapshot();
// Copies Ts and bins from the module's conditioning settings.
void pulseTakeSnapshot();
// The records of the last analysis and how many of them were measured.
const PulseRecord* pulseRecords();
int32_t pulseCount();

// --- Time domain ---

// The whole analysis of a record: snapshot, conditioning of the first
// n = min(|nData|, 262144) samples of i/q in place, the power trace into w;
// for nData < 0 nothing more (0, the records kept). Then the pulse search
// (pulseSearchTrace). mode: 0 raw phase, 1 freqOffset removed, 2 freqOffset
// estimated from each pulse until the first pulse becomes the phase
// reference. sampleOffset: the caller's number of sample 0; firstPulseOffset:
// the caller's number of the phase reference, negative to take the first
// pulse found. The result: the pulse count, or one of the codes above.
int32_t pulseFindPulses(double* i, double* q, double* w, int32_t nData, int32_t mode, int32_t sampleOffset,
                        int32_t firstPulseOffset);

// The search and measurement over an already conditioned record of n
// samples with its power trace (steps after the conditioning of
// pulseFindPulses); replaces the records.
int32_t pulseSearchTrace(const double* i, const double* q, const double* w, int32_t n, int32_t mode,
                         int32_t sampleOffset, int32_t firstPulseOffset);

// Measures the pulse whose rise1, fall and rise2 (-1 for none) the record
// holds; limit is the end of the search range. 0, or -6, -7, -8.
int32_t pulseMeasureOne(PulseRecord* record, const double* i, const double* q, const double* w, int32_t limit,
                        double phaseStep, int32_t mode, int32_t sampleOffset, int32_t firstPulseOffset);

// Least-squares line over the middle half of w[start .. end] (floor(L/2)
// samples from start + floor(L/4), L = end - start + 1): slope a per sample
// and value b at start. 0; -1 with a = b = 0 for L < 4.
int32_t pulseFitLine(const double* w, int32_t start, int32_t end, double* a, double* b);

// w[k] = (i[k]^2 + q[k]^2) / 100.
void pulsePowerTrace(const double* i, const double* q, double* w, int32_t n);
// The largest i[k]^2 + q[k]^2 (without the 1/100); 0 for n <= 0.
double pulseMaxPower(const double* i, const double* q, int32_t n);

// --- Spectrum and phase ---

// The transform size of a spectrum over [onStart, onEnd]: the smallest power
// of two from 64 on not below its length, or -1 for a length outside
// 20 .. 16384 or a start below 0.
int32_t pulseSpectrumSize(int32_t onStart, int32_t onEnd);

// Power spectrum of i/q[onStart .. onEnd] (n samples, 20 .. 16384) through
// the module's current FFT window, normalised to its coherent gain, on
// N = 64 .. 16384 bins (the smallest power of two not below n), in FFT
// order, watts per bin: N values into spectrum, the window's equivalent
// noise bandwidth (bins) into enbw. N, or -1 with nothing written.
int32_t pulseSpectrum(int32_t onStart, int32_t onEnd, const double* i, const double* q, double* spectrum,
                      double* enbw);

// chanPower: the spectrum's power inside +-channelBandwidth/2, the edge bins
// weighted by the part of them inside, divided by enbw.
void pulseChannelPower(PulseRecord* record, const double* spectrum, int32_t N, double enbw);

// spanPoints, the occupied-bandwidth edges (obwRatio of the power inside)
// and the emission-bandwidth edges (ebwRatio below the peak), in Hz from the
// centre, over the centred span of the display bins; 1 and -1 for edges that
// cannot be found (also for bins outside 1 .. 1025).
void pulseOccupiedBandwidth(PulseRecord* record, const double* spectrum, int32_t N);

// The phase of i/q[start .. end] (mode 0 raw, mode 2 with the frequency
// offset estimated first and stored, else de-rotated by phaseStep per sample
// from sample timeOffset), unwrapped. ppIndex >= 0: result[0] the wrapped
// phase at start + ppIndex (-999 beyond end), result[1] the peak-to-peak
// spread of the instantaneous frequency in Hz (-990 beyond +-(bins - 1) /
// (2048 Ts)). ppIndex < 0: result[0 .. n-2] the instantaneous frequency.
// 0; -1 for fewer than 2 or more than 262144 samples (or a start below 0).
int32_t pulsePhaseAndDeviation(const double* i, const double* q, double* result, int32_t start, int32_t end,
                               int32_t ppIndex, double phaseStep, int32_t mode, int32_t timeOffset);

// phase[k] = arg((i[k] + j q[k]) e^(-j (startAngle + k phaseStep))).
void pulseDerotatePhase(const double* i, const double* q, double* phase, double phaseStep, double startAngle,
                        int32_t n);

}  // namespace pulse_meas
