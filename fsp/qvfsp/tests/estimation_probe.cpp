// Probe entries for the estimation steps: burst detection and symbol count
// on a state set up by the test, the timing search with a scripted metric,
// the decisions and the phase/frequency fit.

#include <cstdint>
#include <string>

#include "element_loops.h"
#include "demod_driver.h"
#include "demod_estimation.h"
#include "demod_frame.h"
#include "demod_handover.h"
#include "demod_state.h"
#include "fsp/symbol_decisions.h"
#include "modulation_table.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace estimation_probe {

// The metric values a scripted timing search returns, one per evaluation.
struct ScriptedMetric {
  const double* values = nullptr;
  int32_t count = 0;
  int32_t evaluations = 0;
  int32_t interruptAfter = -1;  // clears the run flag after that many evaluations
};
ScriptedMetric scripted;

double Scripted(fsp::FspDemodState&, double, int32_t) {
  const int32_t e = scripted.evaluations++;
  if (e + 1 == scripted.interruptAfter) fsp::fspDemodLibrary().runFlag.store(0);
  return e < scripted.count ? scripted.values[e] : 0.0;
}

}  // namespace estimation_probe

// The analysis state for the steps: row, samples per symbol, interpolation,
// analysis window and the current signal (the caller keeps the arrays).
PROBE_EXPORT int32_t probeSetUpState(const char* modulation, double samplesPerSymbol, int32_t interpolation,
                                     int32_t windowStart, int32_t windowEnd, double* i, double* q) {
  fsp::FspDemodState& state = fsp::fspDemodState();
  state.modulation = fsp::fspFindModulation(modulation);
  if (state.modulation == nullptr) return -1;
  state.flags = state.modulation->classFlags;
  state.samplesPerSymbol = samplesPerSymbol;
  state.interpolation = interpolation;
  state.windowStart = windowStart;
  state.windowEnd = windowEnd;
  fsp::FspDemodWork& work = fsp::fspDemodWork();
  work.currentI = i;
  work.currentQ = q;
  return 0;
}

// Burst detection over n record samples: the first sample; burst start,
// burst end, first and last sample into out[0..3].
PROBE_EXPORT int32_t probeDetectBurst(int32_t n, int32_t* out) {
  fsp::FspDemodState& state = fsp::fspDemodState();
  const int32_t first = fsp::fspDetectBurst(state, n);
  out[0] = state.burstStart;
  out[1] = state.burstEnd;
  out[2] = state.firstSample;
  out[3] = state.lastSample;
  return first;
}

// The symbol count step over samples first .. last of n: the count or -1;
// the data length status out.
PROBE_EXPORT int32_t probeCountSymbols(int32_t first, int32_t last, int32_t n, int32_t* status) {
  fsp::FspDemodState& state = fsp::fspDemodState();
  state.firstSample = first;
  state.lastSample = last;
  state.dataLengthStatus = 0;
  const int32_t count = fsp::fspCountSymbols(state, n);
  *status = state.dataLengthStatus;
  return count;
}

// The magnitude and phase read back through the symbol count's splines at
// t + k step (record samples from the first sample): the count read.
PROBE_EXPORT int32_t probeSampleSplines(double t, double step, int32_t maxCount, double* magnitude, double* phase) {
  const fsp::FspDemodState& state = fsp::fspDemodState();
  const int32_t a = fsp::fspSampleMagnitudes(state, t, step, magnitude, maxCount);
  const int32_t b = fsp::fspSamplePhases(state, t, step, phase, maxCount);
  return a < b ? a : b;
}

// A timing search whose metric returns values[e] at evaluation e: the
// evaluations made; window centre and width out. With interruptAfter >= 1
// the run flag of an active analysis is cleared after that many
// evaluations: then the result is -2 when the search stopped there.
PROBE_EXPORT int32_t probeTimingSearch(double centre, double width, int32_t count, int32_t K, const double* values,
                                       int32_t valueCount, int32_t interruptAfter, double* outCentre,
                                       double* outWidth, double* best) {
  estimation_probe::scripted = {values, valueCount, 0, interruptAfter};
  fsp::FspDemodLibrary& library = fsp::fspDemodLibrary();
  const bool interrupting = interruptAfter >= 1;
  if (interrupting) {
    library.analysisActive = true;
    library.runFlag.store(1);
  }
  fsp::FspSearchWindow window{centre, width, count};
  int32_t result = 0;
  try {
    *best = fsp::fspTimingSearch(fsp::fspDemodState(), window, estimation_probe::Scripted, 100, K);
    result = estimation_probe::scripted.evaluations;
  } catch (const fsp::FspInterrupted&) {
    result = estimation_probe::scripted.evaluations == interruptAfter ? -2 : -3;
  }
  library.analysisActive = false;
  library.runFlag.store(0);
  *outCentre = window.centre;
  *outWidth = window.width;
  return result;
}

// The carrier frequency search at t over a window with the metric of kind
// 0 (PSK), 1 (GMSK) or 2 (QAM): the best metric; its frequency out.
PROBE_EXPORT double probeFrequencySearch(double t, double centre, double width, int32_t count, int32_t kind,
                                         int32_t symbols, double* outCentre) {
  fsp::FspSearchWindow window{centre, width, count};
  const double best = fsp::fspFrequencySearch(fsp::fspDemodState(), window, t, fsp::FspFrequencyMetric(kind), symbols);
  *outCentre = window.centre;
  return best;
}

// The same metric of count candidates, each computed in full: the number of
// symbols sampled.
PROBE_EXPORT int32_t probeFrequencyMetrics(double t, int32_t kind, int32_t symbols, const double* frequencies,
                                           int32_t count, double* metrics) {
  return fsp::fspFrequencyMetrics(fsp::fspDemodState(), t, fsp::FspFrequencyMetric(kind), symbols, frequencies, count,
                                  metrics);
}

PROBE_EXPORT void probeDecidePsk(const double* i, const double* q, int32_t n, int32_t states, int32_t axesRotated,
                                 double amplitude, double* outI, double* outQ) {
  fsp::fspDecidePsk(i, q, n, states, axesRotated != 0, amplitude, outI, outQ);
}

PROBE_EXPORT void probeDecideQam(const double* i, const double* q, int32_t n, int32_t levelsPerAxis,
                                 double amplitude, double* outI, double* outQ) {
  fsp::fspDecideQam(i, q, n, levelsPerAxis, amplitude, outI, outQ);
}

// The phase/frequency fit with the maximum frequency error set as given.
PROBE_EXPORT double probeFitPhaseFrequency(const double* mI, const double* mQ, const double* rI, const double* rQ,
                                           int32_t n, double maximumFrequencyError, double* phase,
                                           double* frequency) {
  fsp::fspDemodLibrary().maximumFrequencyError = maximumFrequencyError;
  return fsp::fspFitPhaseFrequency(mI, mQ, rI, rQ, n, phase, frequency);
}
// The same fit with the measured symbols turned by its phase and frequency
// into turnedI/Q.
PROBE_EXPORT double probeFitPhaseFrequencyTurned(const double* mI, const double* mQ, const double* rI,
                                                 const double* rQ, int32_t n, double maximumFrequencyError,
                                                 double* phase, double* frequency, double* turnedI,
                                                 double* turnedQ) {
  fsp::fspDemodLibrary().maximumFrequencyError = maximumFrequencyError;
  return fsp::fspFitPhaseFrequency(mI, mQ, rI, rQ, n, phase, frequency, turnedI, turnedQ);
}

// An estimation pass on the state set up: its result; first and last
// sample into out[0..1], frequency error and phase offset into values[0..1].
PROBE_EXPORT int32_t probeEstimationPass(int32_t pass, int32_t n, int32_t firstSample, int32_t lastSample, int32_t* out,
                                         double* values) {
  fsp::FspDemodState& state = fsp::fspDemodState();
  state.firstSample = firstSample;
  state.lastSample = lastSample;
  state.frequencyError = 1.0;
  state.phaseOffset = 1.0;
  const int32_t result = fsp::fspEstimationPass(state, pass, n);
  out[0] = state.firstSample;
  out[1] = state.lastSample;
  values[0] = state.frequencyError;
  values[1] = state.phaseOffset;
  return result;
}

// The symbols of the current signal of the state set up (splines through
// burstEnd x P + 1 values) at each of m offsets, from knots kept around the
// instants at offset `low` and from the splines themselves: rows of count
// symbols into knotsI/Q and splinesI/Q, whether the knots served each
// offset into served. -1 when the splines failed.
PROBE_EXPORT int32_t probeSymbolKnots(int32_t count, double low, int32_t burstEnd, int32_t n, const double* offsets,
                                      int32_t m, double* knotsI, double* knotsQ, double* splinesI, double* splinesQ,
                                      int32_t* served) {
  fsp::FspDemodState& state = fsp::fspDemodState();
  fsp::FspDemodWork& work = fsp::fspDemodWork();
  state.burstEnd = burstEnd;
  if (fsp::fspSplineCurrentSignal(state, work, n) != 0) return -1;
  const fsp::FspSymbolKnots knots(state, work, low, count);
  for (int32_t r = 0; r < m; ++r) {
    const int64_t row = static_cast<int64_t>(r) * count;
    served[r] = knots.Extract(offsets[r], knotsI + row, knotsQ + row) ? 1 : 0;
    fsp::fspExtractSymbols(state, work, offsets[r], splinesI + row, splinesQ + row, count);
  }
  return 0;
}

// The joint refinement on the state set up, over `count` symbols whose
// reference is 1 + 0j, from symbol offset `offset` (record samples) and a
// burst ending at burstEnd: the scale factor; symbol offset, phase offset
// and frequency error out.
PROBE_EXPORT double probeReferenceScale(int32_t count, double offset, int32_t burstEnd, int32_t n, double* out) {
  fsp::FspDemodState& state = fsp::fspDemodState();
  state.symbolCount = count;
  state.symbolOffset = offset;
  state.burstEnd = burstEnd;
  state.phaseOffset = 0.0;
  state.frequencyError = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    state.referenceI[k] = 1.0;
    state.referenceQ[k] = 0.0;
  }
  if (fsp::fspSplineCurrentSignal(state, fsp::fspDemodWork(), n) != 0) return 1.0;
  const double factor = fsp::fspReferenceScale(state);
  out[0] = state.symbolOffset;
  out[1] = state.phaseOffset;
  out[2] = state.frequencyError;
  return factor;
}

// A timing metric by name ("fsk flatness", "fsk levels", "ask transitions")
// at t over at most `symbols` symbols of the state set up and counted.
PROBE_EXPORT double probeTimingMetric(const char* name, double t, int32_t symbols) {
  fsp::FspDemodState& state = fsp::fspDemodState();
  const std::string metric = name;
  if (metric == "fsk flatness") return fsp::fspFskFlatnessMetric(state, t, symbols);
  if (metric == "fsk levels") return fsp::fspFskLevelsMetric(state, t, symbols);
  if (metric == "ask transitions") return fsp::fspAskTransitionMetric(state, t, symbols);
  return -1.0;
}

PROBE_EXPORT double probeLevelHistogramMetric(const double* values, int32_t n, int32_t levels, int32_t count) {
  return fsp::fspLevelHistogramMetric(values, n, levels, count);
}

PROBE_EXPORT double probeRefineLevel(const double* values, double level, double halfWidth, int32_t n) {
  return fsp::fspRefineLevel(values, level, halfWidth, n);
}

// fspLevelStatistics into out[0..2] (minimum, maximum, mean): the count.
PROBE_EXPORT int32_t probeLevelStatistics(const double* values, double scale, double lower, double upper, int32_t n,
                                          double* out) {
  fsp::FspFskLevel entry{};
  const int32_t count = fsp::fspLevelStatistics(values, scale, lower, upper, n, &entry);
  out[0] = entry.minimum;
  out[1] = entry.maximum;
  out[2] = entry.mean;
  return count;
}

// The carrier searches' element loops.
PROBE_EXPORT void probeReduceEveryPskPhase(const double* phases, int32_t n, double f, double u, int32_t rotated,
                                           double* out) {
  fsp::fspReduceEveryPskPhase(phases, n, f, u, rotated != 0, out);
}

PROBE_EXPORT void probePhaseStepCosts(const double* steps, int32_t n, double f, double v, int32_t rotated,
                                      double most, double* out) {
  fsp::fspPhaseStepCosts(steps, n, f, v, rotated != 0, most, out);
}

// The timing search's element loops (in place).
PROBE_EXPORT void probeStepResiduals(double* x, int32_t n, double centre, double U) {
  fsp::fspStepResiduals(x, n, centre, U);
}

PROBE_EXPORT void probeShiftResiduals(double* x, int32_t n, double shift, double U) {
  fsp::fspShiftResiduals(x, n, shift, U);
}
