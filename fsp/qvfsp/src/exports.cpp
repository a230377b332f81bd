// The exports of qvfsp.so: each runs through the guarded entry and forwards
// to the library's state, frame and filter layer.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "demod_frame.h"
#include "demod_handover.h"
#include "demod_state.h"
#include "conditioning/filter_layer.h"
#include "conditioning/conditioning.h"
#include "qvfsp/qvfsp_interface.h"
#include "tavik/c_export.h"

TAVIK_DECLARE_C_EXPORTS(QVFSP_INTERFACE)

using namespace fsp;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int32_t kShortestAnalyzeLength = 64;
constexpr double kLargestTimingSearch = 0.1;


FspDemodState& State() { return fspDemodState(); }
FspDemodLibrary& Library() { return fspDemodLibrary(); }

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// --- Settings ---

TAVIK_C_EXPORT int32_t fspSetModulationType(const char* name) {
  return tavik::GuardedStatus([&] {
    State().modulation = fspFindModulation(name);
    return State().modulation != nullptr ? 0 : -1;
  });
}

TAVIK_C_EXPORT int32_t fspSetSamplingInterval(double interval) {
  return tavik::GuardedStatus([&] {
    if (!(interval > 0.0)) return -1;
    fspStoreSamplingInterval(interval);
    State().samplingInterval = interval;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetSymbolRate(double rate) {
  return tavik::GuardedStatus([&] {
    if (!(rate > 0.0)) return -1;
    fspStoreSymbolRate(rate);
    State().symbolPeriod = 1.0 / rate;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetFrequencyError(double error) {
  return tavik::GuardedStatus([&] {
    State().frequencyError = error * State().symbolPeriod * kTwoPi;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetMaximumFrequencyError(double error) {
  return tavik::GuardedStatus([&] {
    Library().maximumFrequencyError = error >= 0.0 ? error : 0.0;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetAnalysisWindow(int32_t start, int32_t length) {
  return tavik::GuardedStatus([&] {
    State().windowStart = start;
    State().windowEnd = Saturate(int64_t{start} + length);
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetAnalyzeLength(int32_t length) {
  return tavik::GuardedStatus([&] {
    double stored = 0.0;
    if (length > 0) stored = std::clamp(length, kShortestAnalyzeLength, kFspMaxSamples);
    Library().analyzeLength = stored;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetMeasurementFilter(const char* name, double parameter) {
  return tavik::GuardedStatus([&] { return fspSelectMeasurementFilter(name, parameter); });
}

TAVIK_C_EXPORT int32_t fspSetReferenceFilter(const char* name, double parameter) {
  return tavik::GuardedStatus([&] { return fspSelectReferenceFilter(name != nullptr ? name : "", parameter); });
}

TAVIK_C_EXPORT int32_t fspSetMeasurementUserDefinedFilter(const double* tapsI, const double* tapsQ, double rate,
                                                          int32_t n) {
  return tavik::GuardedStatus([&] { return fspSetUserFilter(false, tapsI, tapsQ, rate, n); });
}

TAVIK_C_EXPORT int32_t fspSetReferenceUserDefinedFilter(const double* tapsI, const double* tapsQ, double rate,
                                                        int32_t n) {
  return tavik::GuardedStatus([&] { return fspSetUserFilter(true, tapsI, tapsQ, rate, n); });
}

TAVIK_C_EXPORT int32_t fspSetCorrectionTable(const double* amplitudeDb, const double* phaseDeg, int32_t n) {
  return tavik::GuardedStatus([&] { return fspBuildFlatnessTable(amplitudeDb, phaseDeg, n); });
}

TAVIK_C_EXPORT int32_t fspSetModulationDepth(double depth) {
  return tavik::GuardedStatus([&] {
    State().modulationDepth = std::min(depth, 1.0);
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetFrequencyDeviation(double deviation) {
  return tavik::GuardedStatus([&] {
    State().frequencyDeviation = deviation;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetCpmModulationIndex(double, double) {
  return tavik::GuardedStatus([] { return 0; });
}

TAVIK_C_EXPORT int32_t fspSetSymbolTimingSearch(double range) {
  return tavik::GuardedStatus([&] {
    if (!(range >= 0.0 && range <= kLargestTimingSearch)) return -1;
    Library().symbolTimingSearchRange = range;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetBurstDetectionMode(int32_t mode, double level) {
  return tavik::GuardedStatus([&] {
    Library().burstDetectionMode = mode != 0 ? 1 : 0;
    Library().burstDetectionLevel = level;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetSymbolPosition(int32_t position) {
  return tavik::GuardedStatus([&] {
    Library().symbolPosition = position;
    return 0;
  });
}

// --- Analysis ---

TAVIK_C_EXPORT int32_t fspAnalyzeIQData(double* i, double* q, double* referenceI, double* referenceQ, int32_t n) {
  return tavik::GuardedStatus([&] {
    if (n > 0 && (i == nullptr || q == nullptr)) return -1;
    return fspRunAnalysisFrame(i, q, referenceI, referenceQ, n);
  });
}

TAVIK_C_EXPORT int32_t fspInterrupt() {
  return tavik::GuardedStatus([] { return fspInterruptAnalysis(); });
}

// --- Results ---

TAVIK_C_EXPORT int32_t fspGetSymbolOffset(double* offset) {
  return tavik::GuardedStatus([&] {
    if (offset == nullptr || !(State().samplesPerSymbol > 0.0)) return -1;
    *offset = State().symbolOffset / State().samplesPerSymbol;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetFrequencyError(double* error) {
  return tavik::GuardedStatus([&] {
    if (error == nullptr || !(State().measuredSymbolPeriod > 0.0)) return -1;
    *error = State().frequencyError / State().measuredSymbolPeriod / kTwoPi;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetPhaseOffset(double* phase) {
  return tavik::GuardedStatus([&] {
    if (phase == nullptr || !(State().samplesPerSymbol > 0.0)) return -1;
    *phase = State().phaseOffset;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolAmplitude(double* amplitude) {
  return tavik::GuardedStatus([&] {
    if (amplitude == nullptr) return -1;
    *amplitude = State().symbolAmplitude;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolAmplitudeRange(double* range) {
  return tavik::GuardedStatus([&] {
    if (range == nullptr || !(State().amplitudeRange > 0.0)) return -1;
    range[1] = State().symbolAmplitude;
    range[0] = State().symbolAmplitude - State().amplitudeRange;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolFrequency(double* frequency) {
  return tavik::GuardedStatus([&] {
    if (frequency == nullptr) return -1;
    *frequency = State().symbolFrequency;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetDataLength() {
  return tavik::GuardedStatus([] { return State().samplesPerSymbol > 0.0 ? State().symbolCount : -1; });
}

TAVIK_C_EXPORT int32_t fspGetDataLengthStatus() {
  return tavik::GuardedStatus([] { return State().dataLengthStatus; });
}

TAVIK_C_EXPORT int32_t fspGetOriginOffset(double* offsetI, double* offsetQ) {
  return tavik::GuardedStatus([&] {
    if (offsetI == nullptr || offsetQ == nullptr) return -1;
    *offsetI = State().originOffsetI;
    *offsetQ = State().originOffsetQ;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolTiming(double* period) {
  return tavik::GuardedStatus([&] {
    if (period == nullptr) return -1;
    *period = State().measuredSymbolPeriod;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolIQ(double* i, double* q, double* referenceI, double* referenceQ, int32_t n) {
  return tavik::GuardedStatus([&] {
    if (n < 1) return 0;
    const FspDemodState& state = State();
    int32_t count = n;
    // A row analysis stores its own symbols; otherwise only counted ones.
    if (state.modulation == nullptr || state.modulation->ownAnalysis == nullptr)
      count = std::min(count, std::max(state.symbolCount, 0));
    count = std::min(count, kFspMaxSymbols);
    if (i != nullptr) std::copy_n(state.measuredI, count, i);
    if (q != nullptr) std::copy_n(state.measuredQ, count, q);
    if (referenceI != nullptr) std::copy_n(state.referenceI, count, referenceI);
    if (referenceQ != nullptr) std::copy_n(state.referenceQ, count, referenceQ);
    return count;
  });
}

TAVIK_C_EXPORT int32_t fspGetFrequencyDeviation(int32_t level, double* minimum, double* maximum, double* mean) {
  return tavik::GuardedStatus([&] {
    const FspDemodState& state = State();
    const FspModulationEntry* row = state.modulation;
    if (minimum == nullptr || maximum == nullptr || mean == nullptr) return -1;
    if (level % 2 == 0 || row == nullptr || (row->classFlags & kFspFsk) == 0) return -1;
    const int32_t index = (row->states + level) / 2;
    if (index < 0 || index >= row->states || index >= kFspMaxFskLevels) return -1;
    const double scale = 1.0 / (kTwoPi * state.samplingInterval);
    *minimum = state.fskLevels[index].minimum * scale;
    *maximum = state.fskLevels[index].maximum * scale;
    *mean = state.fskLevels[index].mean * scale;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetCPModSymbolOffset(double* first, double* second) {
  return tavik::GuardedStatus([&] {
    if (first != nullptr) *first = 0.0;
    if (second != nullptr) *second = 0.0;
    return 0;
  });
}

// The same function under its second name.
TAVIK_C_EXPORT int32_t fspGetCpmModulationIndex(double* h1, double* h2) __attribute__((alias("fspGetCPModSymbolOffset")));

TAVIK_C_EXPORT int32_t fspGetBurstDetectionResult() {
  return tavik::GuardedStatus([] { return Library().burstDetectionResult; });
}

TAVIK_CHECK_C_EXPORTS(QVFSP_INTERFACE)
