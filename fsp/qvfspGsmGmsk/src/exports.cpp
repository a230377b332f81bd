// The exports of qvfspGsmGmsk.so and qvfspGsmGmskCont.so (one source, built
// once per library): each runs through the guarded entry and forwards to the
// library's settings, results, filtering framework and analysis.

#include <algorithm>
#include <cstring>
#include <string>

#include "conditioning/family_a.h"
#include "gmsk_analysis.h"
#include "gmsk_state.h"
#include "qvfspGsmGmsk/gmsk_interface.h"
#include "tavik/c_export.h"

#if FSP_GMSK_CONTINUOUS
#define QVFSPGSMGMSK_EXPORTS QVFSPGSMGMSK_CONT_INTERFACE
#else
#define QVFSPGSMGMSK_EXPORTS QVFSPGSMGMSK_BURST_INTERFACE
#endif

TAVIK_DECLARE_C_EXPORTS(QVFSPGSMGMSK_EXPORTS)

using namespace fsp;
using namespace fsp::gmsk;

namespace {


bool TextFits(const char* text) { return std::strlen(text) <= kLongestName; }

int32_t CopySelected(double* out, double BurstRecord::*field) {
  const BurstRecord* record = GmskResults().Selected();
  if (record == nullptr || out == nullptr) return -1;
  *out = record->*field;
  return 0;
}

// Copies the selected record's bits as ints: at most `count`, none for a
// count at or below 0. The number copied.
int32_t SymbolData(int32_t* data, int32_t count) {
  const Results& r = GmskResults();
  const BurstRecord* record = r.Selected();
  if (record == nullptr || data == nullptr) return -1;
  const int32_t copied = std::clamp(count, 0, record->symbolCount);
  for (int32_t k = 0; k < copied; ++k) data[k] = r.bits[record->bitStart + k];
  return copied;
}

// Copies the half-symbol points 1 .. of the selected record (the symbol
// instants and the points between them): at most `count` and at most
// 2 symbols - 1. A null array is skipped. The number copied.
int32_t SymbolIQ(double* i, double* q, double* ri, double* rq, int32_t count) {
  const Results& r = GmskResults();
  const BurstRecord* record = r.Selected();
  if (record == nullptr) return -1;
  const int32_t copied = std::clamp(count, 0, 2 * record->symbolCount - 1);
  const int32_t first = record->pointStart + 1;
  for (auto [out, in] : {std::pair{i, &r.measuredI}, std::pair{q, &r.measuredQ}, std::pair{ri, &r.referenceI},
                         std::pair{rq, &r.referenceQ}}) {
    if (out != nullptr && copied > 0) std::memcpy(out, in->data() + first, sizeof(double) * copied);
  }
  return copied;
}

}  // namespace

// --- Settings ---

TAVIK_C_EXPORT int32_t fspSetModulationType(const char* name) {
  return tavik::GuardedStatus([&] {
    if (name == nullptr || !TextFits(name)) return -1;
    GmskSettings().modulation = name;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetSamplingInterval(double interval) {
  return tavik::GuardedStatus([&] {
    if (!(interval > 0.0)) return -1;
    GmskSettings().samplingInterval = interval;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetSymbolRate(double rate) {
  return tavik::GuardedStatus([&] {
    if (!(rate > 0.0)) return -1;
    GmskSettings().symbolPeriod = 1.0 / rate;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetFrequencyError(double error) {
  return tavik::GuardedStatus([&] {
    GmskSettings().frequencyError = error;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetMaximumFrequencyError(double error) {
  return tavik::GuardedStatus([&] {
    if (error < 0.0) return -1;
    GmskSettings().maximumFrequencyError = error;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetCorrectionTable(const double* amplitudeDb, const double* phaseDeg, int32_t n) {
  return tavik::GuardedStatus([&] { return fspBuildCorrectionTable(amplitudeDb, phaseDeg, n); });
}

TAVIK_C_EXPORT int32_t fspSetMeasurementFilter(const char* name, double parameter) {
  return tavik::GuardedStatus([&] { return SelectMeasurementFilter(name, parameter); });
}

TAVIK_C_EXPORT int32_t fspSetReferenceFilter(const char* name, double parameter) {
  return tavik::GuardedStatus([&] {
    const std::string text = tavik::TextArg(name);
    if (text.size() > kLongestName) return -1;
    GmskSettings().referenceFilter = text;
    GmskSettings().referenceFilterParameter = parameter;
    return 0;
  });
}

#if !FSP_GMSK_CONTINUOUS
TAVIK_C_EXPORT int32_t fspSetTSCNo(int32_t setting) {
  return tavik::GuardedStatus([&] {
    GmskSettings().trainingSetting = setting;
    return 0;
  });
}
#endif

TAVIK_C_EXPORT int32_t fspSetMaximumBurstCount(int32_t count) {
  return tavik::GuardedStatus([&] {
    if (count < 1 || count > kMaxRecords) return -1;
    GmskSettings().maximumBurstCount = count;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetBurstNo(int32_t index) {
  return tavik::GuardedStatus([&] {
    Results& r = GmskResults();
    if (index < 0 || index >= r.count) return -1;
    r.selected = index;
    return 0;
  });
}

#if FSP_GMSK_CONTINUOUS
TAVIK_C_EXPORT int32_t fspSetAnalysisWindow(int32_t start, int32_t length) {
  return tavik::GuardedStatus([&] {
    GmskSettings().windowStart = start;
    GmskSettings().windowLength = length;
    return 0;
  });
}
#endif

// --- Analysis ---

TAVIK_C_EXPORT int32_t fspAnalyzeIQData(double* i, double* q, double* referenceI, double* referenceQ, int32_t n) {
  return tavik::GuardedStatus([&] {
    if (i == nullptr || q == nullptr || n <= 0) return -1;
    return Analyze({i, q, referenceI, referenceQ, n});
  });
}

// --- Results ---

TAVIK_C_EXPORT int32_t fspGetSymbolOffset(double* offset) {
  return tavik::GuardedStatus([&] { return CopySelected(offset, &BurstRecord::timing); });
}

TAVIK_C_EXPORT int32_t fspGetFrequencyError(double* error) {
  return tavik::GuardedStatus([&] {
    const BurstRecord* record = GmskResults().Selected();
    if (record == nullptr || error == nullptr) return -1;
    *error = 0.15915494309189535 * record->frequency / GmskSettings().symbolPeriod;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetPhaseOffset(double* phase) {
  return tavik::GuardedStatus([&] { return CopySelected(phase, &BurstRecord::phase); });
}

TAVIK_C_EXPORT int32_t fspGetOriginOffset(double* offsetI, double* offsetQ) {
  return tavik::GuardedStatus([&] {
    const BurstRecord* record = GmskResults().Selected();
    if (record == nullptr || offsetI == nullptr || offsetQ == nullptr) return -1;
    *offsetI = record->originI;
    *offsetQ = record->originQ;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetRMS(double* rms) {
  return tavik::GuardedStatus([&] { return CopySelected(rms, &BurstRecord::rms); });
}

#if FSP_GMSK_CONTINUOUS
TAVIK_C_EXPORT int32_t fspGetDataLength() {
  return tavik::GuardedStatus([&] {
    const BurstRecord* record = GmskResults().Selected();
    return record == nullptr ? -1 : record->symbolCount;
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolCount() {
  return tavik::GuardedStatus([&] {
    const BurstRecord* record = GmskResults().Selected();
    return record == nullptr ? -1 : record->symbolCount;
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolData(int32_t* data, int32_t count) {
  return tavik::GuardedStatus([&] { return SymbolData(data, count); });
}

TAVIK_C_EXPORT int32_t fspGetSymbolIQ(double* i, double* q, double* referenceI, double* referenceQ, int32_t count) {
  return tavik::GuardedStatus([&] { return SymbolIQ(i, q, referenceI, referenceQ, count); });
}

TAVIK_C_EXPORT int32_t fspGetConstellation(double* i, double* q, double timing, double phase, double frequency,
                                           double originI, double originQ, int32_t symbolCount, int32_t n) {
  return tavik::GuardedStatus([&] { return Constellation(i, q, timing, phase, frequency, originI, originQ, symbolCount, n); });
}
#else
TAVIK_C_EXPORT int32_t fspGetTSCNo() {
  return tavik::GuardedStatus([&] {
    const BurstRecord* record = GmskResults().Selected();
    return record == nullptr ? -1 : record->training.number;
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolData(int32_t* data) {
  return tavik::GuardedStatus([&] { return SymbolData(data, kBurstSymbols); });
}

TAVIK_C_EXPORT int32_t fspGetSymbolIQ(double* i, double* q, double* referenceI, double* referenceQ) {
  return tavik::GuardedStatus([&] { return SymbolIQ(i, q, referenceI, referenceQ, kBurstPoints - 2); });
}

TAVIK_C_EXPORT int32_t fspGetConstellation(double* i, double* q, double timing, double phase, double frequency,
                                           double originI, double originQ, int32_t n) {
  return tavik::GuardedStatus([&] { return Constellation(i, q, timing, phase, frequency, originI, originQ, kBurstSymbols, n); });
}
#endif

TAVIK_CHECK_C_EXPORTS(QVFSPGSMGMSK_EXPORTS)
