// The exports of qvfspEDGE_Cont.so and qvfspEDGE.so (one source, built once
// per library): each runs through the guarded entry and forwards to the
// library's settings, results, filtering framework and analysis.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <string>

#include "edge_analysis.h"
#include "edge_state.h"
#include "conditioning/family_a.h"
#include "qvfspEDGE/edge_interface.h"
#include "tavik/c_export.h"

#if FSP_EDGE_CONTINUOUS
#define QVFSPEDGE_EXPORTS QVFSPEDGE_CONT_INTERFACE
#else
#define QVFSPEDGE_EXPORTS QVFSPEDGE_BURST_INTERFACE
#endif

TAVIK_DECLARE_C_EXPORTS(QVFSPEDGE_EXPORTS)

using namespace fsp;
using namespace fsp::edge;

namespace {


// The library's measurement-filter shapes. "RCwin" is built with the
// samples per symbol as its parameter (it has none of its own).
const FspFilterShapeEntry kShapes[] = {
    {"RCwRC", fspShapeNyquist, fspParameterIsNumber},
    {"RCwin", fspShapeRCWindow, nullptr},
    {"root nyquist", fspShapeRootNyquist, fspParameterIsNumber},
    {nullptr, nullptr, nullptr},
};

bool EqualIgnoringCase(const char* text, const char* name) {
  for (; *text != '\0' && *name != '\0'; ++text, ++name) {
    if (std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*name))) {
      return false;
    }
  }
  return *text == *name;
}

// Copies `count` values of each result array, at most the capacity; none
// for a negative count. The number copied.
template <typename T, size_t N>
int32_t CopyResults(int32_t count, std::initializer_list<std::pair<T*, const T (*)[N]>> arrays) {
  for (const auto& array : arrays) {
    if (array.first == nullptr) return -1;
  }
  const int32_t copied = std::clamp<int32_t>(count, 0, int32_t(N));
  for (const auto& array : arrays) std::memcpy(array.first, *array.second, sizeof(T) * copied);
  return copied;
}

int32_t CopyDouble(double* out, double value) {
  if (out == nullptr) return -1;
  *out = value;
  return 0;
}

int32_t SymbolData(int32_t* data, int32_t count) {
  const Results& r = EdgeResults();
  return CopyResults<int32_t, kResultSymbols>(count, {{data, &r.symbolData}});
}

int32_t SymbolIQ(double* i, double* q, double* ri, double* rq, int32_t count) {
  const Results& r = EdgeResults();
  return CopyResults<double, kResultPoints>(
      count, {{i, &r.symbolI}, {q, &r.symbolQ}, {ri, &r.symbolRefI}, {rq, &r.symbolRefQ}});
}

int32_t RCwRCIQ(double* i, double* q, double* ri, double* rq, int32_t count) {
  const Results& r = EdgeResults();
  return CopyResults<double, kResultPoints>(count,
                                            {{i, &r.rcwrcI}, {q, &r.rcwrcQ}, {ri, &r.rcwrcRefI}, {rq, &r.rcwrcRefQ}});
}

int32_t Psk16IQ(double* i, double* q, double* ii, double* iq, int32_t count) {
  const Results& r = EdgeResults();
  return CopyResults<double, kResultSymbols>(
      count, {{i, &r.psk16I}, {q, &r.psk16Q}, {ii, &r.psk16IdealI}, {iq, &r.psk16IdealQ}});
}

}  // namespace

// --- Settings ---

TAVIK_C_EXPORT int32_t fspSetModulationType(const char* name) {
  return tavik::GuardedStatus([&] {
    if (name == nullptr || std::strlen(name) > kLongestName) return -1;
    if (!EqualIgnoringCase(name, "8PSK") && !EqualIgnoringCase(name, "EDGE")) return -1;
    EdgeSettings().modulation = name;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetSamplingInterval(double interval) {
  return tavik::GuardedStatus([&] {
    EdgeSettings().samplingInterval = interval;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetSymbolRate(double rate) {
  return tavik::GuardedStatus([&] {
    if (!(rate > 0.0)) return -1;
    EdgeSettings().symbolPeriod = 1.0 / rate;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetFrequencyError(double error) {
  return tavik::GuardedStatus([&] {
    EdgeSettings().frequencyError = error;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetMaximumFrequencyError(double error) {
  return tavik::GuardedStatus([&] {
    EdgeSettings().maximumFrequencyError = error > 0.0 ? error : 0.0;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetCorrectionTable(const double* amplitudeDb, const double* phaseDeg, int32_t n) {
  return tavik::GuardedStatus([&] { return fspBuildCorrectionTable(amplitudeDb, phaseDeg, n); });
}

TAVIK_C_EXPORT int32_t fspSetMeasurementFilter(const char* name, double parameter) {
  return tavik::GuardedStatus([&] {
    const FspFilterShapeEntry* row = fspFindShape(kShapes, name);
    Settings& st = EdgeSettings();
    if (row == nullptr) {
      fspDisableFilter();
      st.measurementFilter = false;
      return -1;
    }
    const double shapeParameter = row->shape == fspShapeRCWindow ? st.symbolPeriod / st.samplingInterval : parameter;
    // A table that cannot be built (no valid sampling interval, a parameter
    // that is not a number) is refused rather than filled with garbage; the
    // table in force stays.
    if (fspBuildFilterTable(row, shapeParameter, st.samplingInterval, st.symbolPeriod) < 0) return -1;
    st.measurementFilter = true;
    return 1;
  });
}

TAVIK_C_EXPORT int32_t fspSetReferenceFilter(const char* name, double parameter) {
  return tavik::GuardedStatus([&] {
    const std::string text = tavik::TextArg(name);
    if (text.size() > kLongestName) return -1;
    EdgeSettings().referenceFilter = text;
    EdgeSettings().referenceFilterParameter = parameter;
    return 0;
  });
}

#if FSP_EDGE_CONTINUOUS
TAVIK_C_EXPORT int32_t fspSetAnalysisWindow(int32_t start, int32_t length) {
  return tavik::GuardedStatus([&] {
    EdgeSettings().windowStart = start;
    EdgeSettings().windowLength = length;
    return 0;
  });
}
#endif

TAVIK_C_EXPORT int32_t fspSetAnalyzeLength(int32_t length) {
  return tavik::GuardedStatus([&] {
    EdgeSettings().analyzeLength = length;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetTergetTSC(const unsigned char* values) {
  return tavik::GuardedStatus([&] {
    const int32_t target = IdentifyTrainingSequence(values);
    EdgeSettings().targetTsc = target;
    return target;
  });
}

// --- Analysis ---

TAVIK_C_EXPORT int32_t fspAnalyzeIQData(double* i, double* q, double* referenceI, double* referenceQ,
                                        double* filteredI, double* filteredQ, double* filteredReferenceI,
                                        double* filteredReferenceQ, int32_t n) {
  return tavik::GuardedStatus([&] {
    return Analyze({i, q, referenceI, referenceQ, filteredI, filteredQ, filteredReferenceI, filteredReferenceQ, n});
  });
}

// --- Results ---

TAVIK_C_EXPORT int32_t fspGetDataLength() {
  return tavik::GuardedStatus([&] { return EdgeResults().dataLength; });
}

#if FSP_EDGE_CONTINUOUS
TAVIK_C_EXPORT int32_t fspGetSymbolData(int32_t* data, int32_t count) {
  return tavik::GuardedStatus([&] { return SymbolData(data, count); });
}
TAVIK_C_EXPORT int32_t fspGetSymbolIQ(double* i, double* q, double* referenceI, double* referenceQ, int32_t count) {
  return tavik::GuardedStatus([&] { return SymbolIQ(i, q, referenceI, referenceQ, count); });
}
TAVIK_C_EXPORT int32_t fspGetRCwRCIQ(double* i, double* q, double* referenceI, double* referenceQ, int32_t count) {
  return tavik::GuardedStatus([&] { return RCwRCIQ(i, q, referenceI, referenceQ, count); });
}
TAVIK_C_EXPORT int32_t fspGet16PSKIQ(double* i, double* q, double* idealI, double* idealQ, int32_t count) {
  return tavik::GuardedStatus([&] { return Psk16IQ(i, q, idealI, idealQ, count); });
}
#else
TAVIK_C_EXPORT int32_t fspGetSymbolData(int32_t* data) {
  return tavik::GuardedStatus([&] { return SymbolData(data, kResultSymbols); });
}
TAVIK_C_EXPORT int32_t fspGetSymbolIQ(double* i, double* q, double* referenceI, double* referenceQ) {
  return tavik::GuardedStatus([&] { return SymbolIQ(i, q, referenceI, referenceQ, kResultPoints); });
}
TAVIK_C_EXPORT int32_t fspGetRCwRCIQ(double* i, double* q, double* referenceI, double* referenceQ) {
  return tavik::GuardedStatus([&] { return RCwRCIQ(i, q, referenceI, referenceQ, kResultPoints); });
}
TAVIK_C_EXPORT int32_t fspGet16PSKIQ(double* i, double* q, double* idealI, double* idealQ) {
  return tavik::GuardedStatus([&] { return Psk16IQ(i, q, idealI, idealQ, kResultSymbols); });
}
#endif

TAVIK_C_EXPORT int32_t fspGetRMS(double* rms) {
  return tavik::GuardedStatus([&] { return CopyDouble(rms, EdgeResults().rms); });
}
TAVIK_C_EXPORT int32_t fspGetRMS16PSK(double* rms) {
  return tavik::GuardedStatus([&] { return CopyDouble(rms, EdgeResults().rms16psk); });
}
TAVIK_C_EXPORT int32_t fspGetSymbolOffset(double* offset) {
  return tavik::GuardedStatus([&] { return CopyDouble(offset, EdgeResults().symbolOffset); });
}
TAVIK_C_EXPORT int32_t fspGetFrequencyError(double* error) {
  return tavik::GuardedStatus([&] { return CopyDouble(error, EdgeResults().frequencyError); });
}
TAVIK_C_EXPORT int32_t fspGetPhaseOffset(double* phase) {
  return tavik::GuardedStatus([&] { return CopyDouble(phase, EdgeResults().phaseOffset); });
}
TAVIK_C_EXPORT int32_t fspGetSymbolAmplitude(double* amplitude) {
  return tavik::GuardedStatus([&] { return CopyDouble(amplitude, EdgeResults().symbolAmplitude); });
}
TAVIK_C_EXPORT int32_t fspGetOriginOffset(double* offsetI, double* offsetQ) {
  return tavik::GuardedStatus([&] {
    if (offsetI == nullptr || offsetQ == nullptr) return -1;
    *offsetI = EdgeResults().originI;
    *offsetQ = EdgeResults().originQ;
    return 0;
  });
}
TAVIK_C_EXPORT int32_t fspGet5Circles(double* radii) {
  return tavik::GuardedStatus([&] {
    if (radii == nullptr) return -1;
    std::memcpy(radii, EdgeResults().circles, sizeof EdgeResults().circles);
    return 0;
  });
}
TAVIK_C_EXPORT int32_t fspGetTSCNo() {
  return tavik::GuardedStatus([&] { return EdgeResults().tscNumber; });
}
TAVIK_C_EXPORT int32_t fspGetTSCPosition() {
  return tavik::GuardedStatus([&] { return -1; });
}
TAVIK_C_EXPORT int32_t fspFFT(int32_t n, double* re, double* im) {
  return tavik::GuardedStatus([&] { return fspFftBlocked(n, re, im); });
}

TAVIK_CHECK_C_EXPORTS(QVFSPEDGE_EXPORTS)
