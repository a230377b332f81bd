#pragma once

// The phase-noise engine of qvFspPhaseNoisePy. A script measures a carrier
// zone by zone: per zone it acquires I/Q data and lets pnMeasureCarrier
// estimate the carrier's frequency error and power and form a power
// spectrum; pnPlaceZoneSpectra then puts the zone spectra on one raw offset
// axis and derives each zone's display curves in dBc/Hz (a median-smoothed
// curve on 101 logarithmic points and a min/max envelope). Further steps:
// the instantaneous frequency of a settling signal and its settling points,
// and the peak phase deviation caused by discrete spurs.
//
// Everything is module-wide and unlocked (settings, zone table, carrier
// filter, window cache and work buffers): the module runs every call under
// its lock. The conditioning is the module's own copy of the family-B
// framework (conditioning/conditioning.h), whose sampling interval is the module's Ts.

#include <cstdint>

#include "conditioning/conditioning.h"

// Sizes and limits.
constexpr int32_t kPnZoneRecords = 10;          // zones 0 .. 8 and the end of zone 8
constexpr int32_t kPnLastZone = 8;
constexpr int32_t kPnSteppedZone = 6;           // acquired as nine 1024-point spectra
constexpr int32_t kPnSteppedSpectra = 9;
constexpr int32_t kPnSteppedBlock = 1024;
constexpr int32_t kPnSteppedPoints = 800;       // raw points per stepped spectrum (plus one overlapping)
constexpr int32_t kPnCurvePoints = 101;         // smoothed curve points per zone
constexpr int32_t kPnSmallestSpectrum = 1024;
constexpr int32_t kPnLargestSpectrum = 65536;   // also the window cache's limit
constexpr int32_t kPnBlockStart = 512;          // the analysed block's first sample
constexpr int32_t kPnLargestWeights = 65536;    // of the carrier-power weighting
constexpr int32_t kPnSettlingAverage = 1024;    // values averaged for each settled frequency
constexpr double kPnNoLevel = -1000.0;          // dB of a value not above 0

// Flags of pnMeasureCarrier.
enum : int32_t {
  kPnEstimateError = 1,     // estimate the carrier frequency error
  kPnKeepDerotated = 2,     // leave the de-rotated spectrum in w
  kPnMeasurePower = 4,      // measure the carrier power
};

// Results.
enum : int32_t {
  kPnFailed = -1,           // spectrum size, zone bins or carrier power weighting out of range
  kPnBandwidthTooWide = -2, // the carrier bandwidth does not fit the span
  kPnNegativePower = -3,
  kPnTooFewValues = -101,   // settling time over fewer than 2048 values
};

// One record of the zone table.
struct PnZone {
  double startFreq;       // lowest offset frequency (Hz)
  double span;            // acquisition span (Hz)
  int32_t data1Offset;    // first index in the smoothed curve arrays
  int32_t data2Offset;    // first index in the envelope arrays
  int32_t dataRawOffset;  // first index in the raw spectrum array
  int32_t done;           // 1 after the zone's curves were computed
  double nbw;             // noise bandwidth of the zone's curves (Hz)
};

// The caller's curve and raw arrays of pnPlaceZoneSpectra, with their lengths.
struct PnCurveArrays {
  double* x1;  // smoothed curve: frequency, dBc/Hz
  double* y1;
  int32_t n1;
  double* x2;  // envelope: frequency, dBc/Hz
  double* y2;
  int32_t n2;
  double* raw;  // raw spectrum on the offset axis (carrier-relative power per Hz)
  int32_t nRaw;
};

namespace phase_noise {

// --- Settings ---

// The zone table (ten records, zero at load).
PnZone* pnZones();
// Stores the module's Ts (the framework's sampling interval): 0; -1 for a
// value not above 0, unchanged.
int32_t pnSetSamplingInterval(double interval);
// z = -1: clears the done flag of all ten records. z = 0 .. 8: stores the
// zone, clears done and nbw and sets the next record's startFreq to
// 10 startFreq. 0; -1 for another z.
int32_t pnSetZoneInfo(int32_t z, double startFreq, double span, int32_t data1Offset, int32_t data2Offset,
                      int32_t dataRawOffset);
// The carrier filter ("root nyquist", roll-off 0.1) of bandwidth B centred on
// the framework's carrier bin, rebuilt only when Ts, B or that bin changed.
// 0; -1 while Ts or B is not above 0 (the previous response stays).
int32_t pnUpdateCarrierFilter(double bandwidth);
// The carrier filter as last built (no shape before the first build).
const fsp::FspFilterState* pnCarrierFilter();

// --- Carrier and spectrum ---

// The measurement of one zone's acquisition (i/q: nIQ samples, corrected in
// place; w: nW spectrum values). Flags above. carrierFreqError is read
// without kPnEstimateError and written with it. 0, -1, -2 or -3.
int32_t pnMeasureCarrier(double* i, double* q, double* w, int32_t nIQ, int32_t nW, int32_t flags, double carrierBW,
                         double* carrierFreqError, double* carrierPower, double* nbw, double span);
// The power spectrum (W per bin, FFT order) of the block i/q through the
// module's window ("blackmanharris 4b"), normalised to its coherent gain:
// N = 1024 for nW <= 1024, else the smallest power of two not below nW;
// reads and writes N values. N with the window's enbw (bins); -1 for N above
// 65536.
int32_t pnSpectrum(const double* i, const double* q, double* w, int32_t nW, double* enbw);
// The power inside +-BW/2 of a spectrum of n bins, divided by enbw; -1 for
// more than 65536 weights or a bandwidth below 0.
double pnCarrierPower(const double* w, double bandwidth, double enbw, int32_t n);
// The least-squares slope (rad/sample) of the unwrapped phase of n samples.
double pnPhaseSlope(const double* i, const double* q, int32_t n);
// Sample k multiplied by e^(-j k step), in place.
void pnDerotate(double* i, double* q, int32_t n, double step);

// --- Frequency settling ---

// The instantaneous frequency (Hz) of the corrected i/q (n samples,
// corrected in place) from sample 512 on into fd, with a forward moving
// mean of smoothing values when smoothing > 1. The number of values:
// n - 1025, or n - 1024 - smoothing.
int32_t pnFreqDeviation(double* i, double* q, double* fd, int32_t n, int32_t smoothing);
// The settled frequencies before and after a step (means of the first and
// last 1024 values) and the first and last positions outside +-band of
// them (-1 when none). 0; -101 for n below 2048.
int32_t pnSettlingTime(const double* fd, int32_t n, double band, double* freq1, double* freq2, int32_t* pos1,
                       int32_t* pos2);

// --- Zone curves ---

// Whether the caller's arrays hold every zone pnPlaceZoneSpectra would write
// for zoneStart .. zoneStop - 1 (zone 6 alone when zoneStart is 6): the 101
// curve points, the envelope pairs and the raw points of each zone, and the
// raw points its curves read. Zones outside the table are left to
// pnPlaceZoneSpectra, which refuses them.
bool pnZonesFit(const PnCurveArrays& arrays, int32_t nW, int32_t zoneStart, int32_t zoneStop, int32_t smoothing);
// Places the zone spectra of w (nW values; reordered in place) on the raw
// axis scaled by 1 / (carrierPower nbw) and computes the zones' curves
// (pnZoneCurves). 0; -1 for zone 6 with nW other than 9216 or a span not
// giving 800 points, a zone whose bins fall outside w, or zones outside 0 .. 8.
int32_t pnPlaceZoneSpectra(double* w, int32_t nW, const PnCurveArrays& arrays, int32_t zoneStart, int32_t zoneStop,
                           int32_t sideBand, double carrierPower, double nbw, int32_t smoothing);
// The smoothed curve and the envelope of zone z from the raw array; stores
// nbw in the zone and marks it done.
void pnZoneCurves(int32_t z, const PnCurveArrays& arrays, double nbw, int32_t smoothing);

// --- Spurs and curve thinning ---

// The peak phase deviation (rad) of the spurs of the non-averaged curve that
// stand threshold dB above the averaged one, each counted in nbw (Hz);
// pnPeakPhiByZone when nbw is not above 0. 0.
int32_t pnPeakPhi(const double* avgFreq, const double* avgCN, int32_t nAvg, const double* nonavgFreq,
                  const double* nonavgCN, int32_t nNonavg, double threshold, double nbw, double* peakPhi);
// The same with each spur counted in the noise bandwidth of its zone.
int32_t pnPeakPhiByZone(const double* avgFreq, const double* avgCN, int32_t nAvg, const double* nonavgFreq,
                        const double* nonavgCN, int32_t nNonavg, double threshold, double* peakPhi);
// Peak-hold thinning of validLen values of src (nSrc values) into dstLen
// points (dstLen >= 2): y the largest of each group, x from startFreq to
// endFreq in equal steps.
void pnThinOutPNoiseData(const double* src, int32_t nSrc, double startFreq, double endFreq, int32_t dstLen,
                         int32_t validLen, double* x, double* y);
// Reverses n values in place.
void fspReverseOrder(double* values, int32_t n);

}  // namespace phase_noise
