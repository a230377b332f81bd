// A test library carrying qvfspRFID's objects (so its exports too) and
// entries that fill result records with known contents, read settings
// that no getter shows, and reach the filter front and the primitives.

#include <algorithm>
#include <cstdint>

#include "conditioning/conditioning.h"
#include "qvfspRFID/rfid_interface.h"
#include "rfid_cancel.h"
#include "rfid_filter_front.h"
#include "rfid_primitives.h"
#include "rfid_results.h"
#include "rfid_settings.h"
#include "rfid_spline_pair.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

TAVIK_DECLARE_C_EXPORTS(QVFSPRFID_INTERFACE)

using namespace fsp::rfid;

// Burst record index filled as a pipeline would: count symbols with
// symbol I = k + 0.5, Q = -k, decoded bits k mod 3, marker k * 1e-6, burst and
// sub-carrier I/Q of 2 * count samples (I = k, Q = 2k), envelopes with
// start 10 k, length k + 1, edge flags alternating, pause k + tindex.
PROBE_EXPORT void probeFillBurst(int32_t index, int32_t count, double samplesPerSymbol, int32_t envelopes) {
  RfidBurstResult& b = rfidResults().bursts[index];
  b.valid = 1;
  b.symbolCount = b.subcarrierSymbolCount = b.decodedBitCount = count;
  b.burstSampleCount = b.subcarrierSampleCount = 2 * count;
  b.samplesPerSymbol = samplesPerSymbol;
  b.envelopeCount = envelopes;
  for (int32_t k = 0; k < count; ++k) {
    b.symbolI[k] = b.subcarrierSymbolI[k] = k + 0.5;
    b.symbolQ[k] = b.subcarrierSymbolQ[k] = -k;
    b.decodedBits[k] = k % 3;
    b.markerPositions[k] = k * 1e-6;
  }
  for (int32_t k = 0; k < 2 * count; ++k) {
    b.burstI[k] = b.subcarrierBurstI[k] = k;
    b.burstQ[k] = b.subcarrierBurstQ[k] = 2.0 * k;
  }
  for (int32_t e = 0; e < envelopes; ++e) {
    RfidEnvelopeResult& env = b.envelopes[e];
    env.start = 10 * e;
    env.length = e + 1;
    for (int p = 0; p < 4; ++p) {
      env.rising[p] = (e + p) % 2;
      env.riseFallTime[p] = e + 0.25 * p;
      env.pause[p] = e + p;
    }
  }
}

// Scalar fields of a burst record, in the order of the arguments.
PROBE_EXPORT void probeSetBurstScalars(int32_t index, double startOffset, double phaseStep,
                                       double measuredSymbolPeriod, double depth, double modIndex,
                                       double autoData0, double autoData1) {
  RfidBurstResult& b = rfidResults().bursts[index];
  b.startOffset = startOffset;
  b.phaseStep = phaseStep;
  b.measuredSymbolPeriod = measuredSymbolPeriod;
  b.modulationDepth = depth;
  b.modulationIndex = modIndex;
  b.autoData0 = autoData0;
  b.autoData1 = autoData1;
  for (int k = 0; k < 5; ++k) b.levels[k] = k + 1.0;
}

// Rise/fall record index with count power points power[k] = k.
PROBE_EXPORT void probeFillRiseFall(int32_t index, int32_t count) {
  RfidRiseFallResult& r = rfidResults().riseFalls[index];
  r.valid = 1;
  r.rising = 1 - index;
  r.time = 1e-6 * (index + 1);
  r.lowLevel = 10.0;
  r.highLevel = 90.0;
  r.onLevel = 100.0;
  r.powerCount = count;
  for (int32_t k = 0; k < count; ++k) r.power[k] = k;
}

PROBE_EXPORT void probeSetCounts(int32_t bursts, int32_t riseFalls, int32_t subcarrierCount) {
  rfidSettings().burstCount = bursts;
  rfidSettings().riseFallCount = riseFalls;
  rfidSettings().subcarrierCount = subcarrierCount;
}

// The integer settings fields: modulation, standard, link, format, Miller M,
// auto symbol rate, preamble, side band, oversample ratio, window start, end.
PROBE_EXPORT void probeIntSettings(int32_t* out) {
  const RfidSettings& s = rfidSettings();
  const int32_t values[] = {s.modulation, s.standard, s.link,     s.format,          s.millerM,     s.autoSymbolRate,
                            s.preamble,   s.sideBand, s.overSampleRatio, s.windowStart, s.windowEnd};
  for (size_t k = 0; k < sizeof values / sizeof values[0]; ++k) out[k] = values[k];
}

// The real settings fields: sampling interval, symbol period, tari, rise/fall
// low, high, envelope low, mid, high, inverse ratio, filter parameter,
// maximum frequency error, frequency error.
PROBE_EXPORT void probeRealSettings(double* out) {
  const RfidSettings& s = rfidSettings();
  const double values[] = {s.samplingInterval, s.symbolPeriod, s.tari, s.riseFallLow, s.riseFallHigh,
                           s.envelopeLow,      s.envelopeMid,  s.envelopeHigh, s.inverseOverSampleRatio,
                           s.filterParameter,  s.maximumFrequencyError, s.frequencyError};
  for (size_t k = 0; k < sizeof values / sizeof values[0]; ++k) out[k] = values[k];
}

// The stored filter names.
PROBE_EXPORT const char* probeFilterName(int32_t reference) {
  return reference ? rfidSettings().referenceFilter : rfidSettings().measurementFilter;
}

// --- Filter front ---

PROBE_EXPORT int32_t probeReferenceSamples(double samplesPerSymbol) { return rfidReferenceSamples(samplesPerSymbol); }

PROBE_EXPORT int32_t probeSelectReference(const char* name, double parameter) {
  return rfidSelectReferenceFilter(name, parameter);
}

// The reference filter's response into re/im (2048 each) and its samples
// per symbol into *samples; 1 when a shape is selected, else 0.
PROBE_EXPORT int32_t probeReferenceState(double* re, double* im, double* samples) {
  const fsp::FspFilterState& state = rfidReferenceFilter();
  std::copy_n(state.responseRe, kFspGridSize, re);
  std::copy_n(state.responseIm, kFspGridSize, im);
  *samples = state.samplesPerSymbol;
  return state.shape != nullptr ? 1 : 0;
}

PROBE_EXPORT int32_t probeOversampleReference(const double* i, const double* q, int32_t ratio, int32_t count,
                                              double* outI, double* outQ) {
  return rfidOversampleReference(i, q, ratio, count, outI, outQ);
}

PROBE_EXPORT int32_t probeSelectFilter(const char* name, double parameter) {
  return fsp::fspSelectFilter(name, parameter);
}

PROBE_EXPORT int32_t probeOverlapCore(const double* i, const double* q, int32_t flags, int32_t phases, int32_t n,
                                      double* outI, double* outQ) {
  return rfidOverlapFilter(i, q, flags, phases, n, outI, outQ);
}

// --- Primitives ---

// Splines set up over i/q (q may be null: the real form), then resampled.
PROBE_EXPORT int32_t probeResample(int32_t n, double step, double start, const double* i, const double* q,
                                   double* outI, double* outQ) {
  int32_t count = -7;
  if (q == nullptr) {
    if (rfidResampleReal(n, &count, step, start, i, outI) != 0) return -2;
    return count;
  }
  if (rfidCubicSplineSetupIQ(n, i, q) != 0) return -2;
  rfidResampleIQ(n, &count, step, start, i, q, outI, outQ);
  return count;
}

// Burst record 0 oversampled from length samples at the settings' ratio;
// the resampled count, the symbol limit (starting at 1 << 30) into *limit.
PROBE_EXPORT int32_t probeOversampleBurst(const double* i, const double* q, int32_t length, double samplesPerSymbol,
                                          int32_t* limit) {
  RfidBurstResult& b = rfidResults().bursts[0];
  b.windowLength = length;
  b.samplesPerSymbol = samplesPerSymbol;
  *limit = 1 << 30;
  if (rfidCubicSplineSetupIQ(length, i, q) != 0) return -2;
  rfidOversampleBurst(rfidSettings(), limit, i, q, b);
  return b.burstSampleCount;
}

// The burst record 0's resampled I/Q, count values each.
PROBE_EXPORT void probeBurstIQ(double* i, double* q, int32_t count) {
  std::copy_n(rfidResults().bursts[0].burstI, count, i);
  std::copy_n(rfidResults().bursts[0].burstQ, count, q);
}

// The running median; -1 when a cancellation point ended it (cancel set
// first when cancel is 1), else 0.
PROBE_EXPORT int32_t probeRunningMedian(int32_t n, int32_t w, const double* in, double* out, int32_t cancel) {
  rfidSettings().cancel.store(cancel);
  try {
    rfidRunningMedian(rfidSettings(), n, w, in, out);
  } catch (const RfidCancelled&) {
    return -1;
  }
  return 0;
}

PROBE_EXPORT void probeRotateIQ(int32_t n, double* i, double* q, double* outI, double* outQ, double step,
                                double phase0) {
  rfidRotateIQ(n, i, q, outI, outQ, step, phase0);
}

PROBE_EXPORT void probeRotateByFrequency(int32_t n, double f, double fs, double phase0, double* i, double* q) {
  rfidRotateByFrequency(n, f, fs, phase0, i, q);
}

PROBE_EXPORT double probeSumSquaredDeviation(int32_t n, const double* x) { return rfidSumSquaredDeviation(n, x); }

PROBE_EXPORT int32_t probeCountBelow(double bound, int32_t n, const double* table, int32_t start) {
  rfidCountBelow(bound, n, table, &start);
  return start;
}

// The symbol amplitude stored in burst record 0 (-1 kept there on refusal).
PROBE_EXPORT int32_t probeSymbolAmplitude(int32_t n, const double* i, const double* q, double* amplitude) {
  RfidBurstResult& b = rfidResults().bursts[0];
  b.symbolAmplitude = -1.0;
  const int32_t result = rfidSymbolAmplitude(n, i, q, b);
  *amplitude = b.symbolAmplitude;
  return result;
}

PROBE_EXPORT void probeSliceLevels(int32_t n, const double* x, double threshold, int32_t* out) {
  rfidSliceLevels(n, x, threshold, out);
}

// The spline pair over i/q (n samples) at the m positions t, into outI/outQ.
PROBE_EXPORT int32_t probeSplinePair(int32_t n, const double* i, const double* q, int32_t m, const double* t,
                                     double* outI, double* outQ) {
  if (rfidCubicSplineSetupIQ(n, i, q) != 0) return -1;
  registerSplinePair(i, q);
  for (int32_t k = 0; k < m; ++k) evalSplinePair(t[k], &outI[k], &outQ[k]);
  registerSplinePair(nullptr, nullptr);
  return 0;
}
