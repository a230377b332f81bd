/*
 * Holds the engine's control surface: it takes parameters, starts an analysis and hands back
 * results, while the signal processing happens in Demodulate. Setters write to the state, and the
 * interval and window also go to the settings, from which Analyze reloads them before each run.
 * The stages then leave their results in the same state, where the getters convert them to the
 * caller's units. One atomic flag serves both as busy mark and abort request. The symbol rate must
 * be set before a frequency error, which is stored per symbol.
 */
#include "GPDemodEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DemodConstants.h"
#include "DemodErrorLog.h"
#include "conditioning/conditioning.h"
#include "sorrel/ArbRateResampler.h"
#include "sorrel/PhaseResampler.h"

namespace Sorrel {

// Constructor and destructor are defined here because the header only forward-declares the two
// resampler classes, and unique_ptr needs the complete types to delete them.
GPDemodEngine::GPDemodEngine() : m_resampler(std::make_unique<PhaseResampler>()) {}

GPDemodEngine::~GPDemodEngine() = default;

int GPDemodEngine::SetModulationType(const char* name) {
  const ModulationTableRow* row = FindModulation(name);
  if (row == nullptr) return -1;
  m_state.modulation = row;
  return 0;
}

// The comparison is negated so that NaN is rejected along with zero and negative values.
int GPDemodEngine::SetSamplingInterval(double seconds) {
  if (!(seconds > 0.0)) return -1;
  m_state.samplingInterval = seconds;
  m_settings.samplingInterval = seconds;
  return fsp::fspStoreSamplingInterval(seconds);
}

int GPDemodEngine::SetSymbolRate(double rate) {
  if (!(rate > 0.0)) return -1;
  m_state.symbolPeriod = 1.0 / rate;
  return fsp::fspStoreSymbolRate(rate);
}

// Hz become radians per symbol: 1000 Hz at 1,000,000 symbols per second is 1000 × 0.000001 × 2π,
// about 0.00628. A later change of symbol rate does not convert the stored value again.
int GPDemodEngine::SetFrequencyError(double hz) {
  if (!(m_state.symbolPeriod > 0.0)) return -1;
  m_state.frequency = hz * m_state.symbolPeriod * kTwoPi;
  return 0;
}

int GPDemodEngine::SetMaximumFrequencyError(double hz) {
  m_maximumFrequencyError = hz < 0.0 ? 0.0 : hz;
  return 0;
}

int GPDemodEngine::SetAnalysisWindow(int start, int length) {
  m_state.windowStart = m_settings.windowStart = start;
  m_state.windowEnd = m_settings.windowEnd = start + length;
  return 0;
}

// Zero or less stores 0; other lengths are forced into 64 to 81920, so 10 becomes 64.
int GPDemodEngine::SetAnalyzeLength(int n) {
  if (n <= 0)
    m_analyzeLength = 0.0;
  else
    m_analyzeLength = std::clamp(n, 64, kDemodInputLimit);
  return 0;
}

// The engine owns the new filter and deletes the previous one. The parameter is kept beside it
// because the filter's methods take it as an argument at each call.
int GPDemodEngine::SetMeasurementFilter(FIRFilterTypeTag type, float parameter) {
  m_measurementFilter.reset(m_filterFactory.MakeFilter(type));
  m_measurementParameter = parameter;
  return 0;
}

int GPDemodEngine::SetReferenceFilter(FIRFilterTypeTag type, float parameter) {
  m_referenceFilter.reset(m_filterFactory.MakeFilter(type));
  m_referenceParameter = parameter;
  return 0;
}

int GPDemodEngine::SetChannelFilter(FIRFilterTypeTag type, float parameter1, float parameter2) {
  m_channelFilter.reset(m_filterFactory.MakeFilter(type));
  m_channelParameter1 = parameter1;
  m_channelParameter2 = parameter2;
  return 0;
}

int GPDemodEngine::SetCorrectionTable(const double* magnitudeDb, const double* phaseDegrees,
                                      int n) {
  m_correctionActive = true;
  return BuildCorrection(magnitudeDb, phaseDegrees, n);
}

int GPDemodEngine::Analyze(double* i, double* q, double* refI, double* refQ, int n) {
  m_busy.store(1, std::memory_order_relaxed);
  // Its destructor also runs when an exception other than the abort text passes through, so the
  // flag and arena are reset on that path too. Arena memory must therefore not be used after the
  // analysis.
  struct ClearOnExit {
    GPDemodEngine& engine;
    ~ClearOnExit() {
      engine.m_busy.store(0, std::memory_order_relaxed);
      engine.m_arena.Reset();
    }
  } clear{*this};
  // The stages scale the state's rate and window to the working rate: each
  // analysis starts them again from the settings.
  m_state.samplingInterval = m_settings.samplingInterval;
  m_state.windowStart = m_settings.windowStart;
  m_state.windowEnd = m_settings.windowEnd;
  // ScaleConditioningInterval divides the framework's copy by the resampling ratio; without this
  // restart the divisions would add up over successive analyses.
  SetConditioningInterval(m_settings.samplingInterval);
  try {
    return Demodulate(m_state, i, q, refI, refQ, n);
  } catch (const char*) {  // the abort text of CheckAbort
    return 1000;
  }
}

// Exchange tests and clears in one step, so a second request returns -1. IsBusy reads false from
// here on although Analyze may still be running until its next CheckAbort; wait for Analyze to
// return before changing parameters.
int GPDemodEngine::RequestAbort() {
  return m_busy.exchange(0, std::memory_order_relaxed) == 0 ? -1 : 0;
}

void GPDemodEngine::CheckAbort() const {
  if (m_busy.load(std::memory_order_relaxed) == 0) throw "Interrupt";
}

void GPDemodEngine::WriteError(const char* message) { WriteDemodError(message); }

int GPDemodEngine::GetSymbolOffset(double* out) const {
  if (!(m_state.samplesPerSymbol > 0.0)) return -1;
  const bool offsetQpsk = m_state.modulation != nullptr && m_state.modulation->ownAnalysis == 1;
  // Offset QPSK keeps its timing in samples of the state's signal; the other types divide an
  // output timing by the owner's internal resolution.
  if (offsetQpsk) {
    *out = m_state.timing / m_state.samplesPerSymbol;
  } else {
    if (internalSamplesPerSymbol <= 0) return -1;
    *out = m_symbolTimingOut / internalSamplesPerSymbol;
  }
  return 0;
}

int GPDemodEngine::GetFrequencyError(double* out) const {
  if (!(m_state.symbolPeriod > 0.0)) return -1;
  *out = m_state.frequency / m_state.symbolPeriod / kTwoPi;
  return 0;
}

int GPDemodEngine::GetPhaseOffset(double* out) const {
  if (!(m_state.samplesPerSymbol > 0.0)) return -1;
  *out = m_state.phase;
  return 0;
}

int GPDemodEngine::GetSymbolAmplitude(double* out) const {
  *out = m_state.amplitude;
  return 0;
}

int GPDemodEngine::GetFrequencyDeviation(double* out) const {
  *out = m_state.deviation;
  return 0;
}

int GPDemodEngine::GetDataLength() const {
  if (!(m_state.samplesPerSymbol > 0.0)) return -1;
  return m_state.symbolCount;
}

int GPDemodEngine::GetOriginOffset(double* i, double* q) const {
  *i = m_state.originI;
  *q = m_state.originQ;
  return 0;
}

// A symbol count of -1 is clamped to 0, so nothing is copied and 0 is returned.
int GPDemodEngine::GetSymbolIQ(double* measI, double* measQ, double* refI, double* refQ,
                               int n) const {
  if (n <= 0) return 0;
  // Values past the symbol count belong to an earlier analysis.
  const int count = std::clamp(std::min(n, m_state.symbolCount), 0, kDemodInputLimit);
  if (measI != nullptr) std::copy(m_state.measuredI, m_state.measuredI + count, measI);
  if (measQ != nullptr) std::copy(m_state.measuredQ, m_state.measuredQ + count, measQ);
  if (refI != nullptr) std::copy(m_state.referenceI, m_state.referenceI + count, refI);
  if (refQ != nullptr) std::copy(m_state.referenceQ, m_state.referenceQ + count, refQ);
  return count;
}

// Converts a fraction of an internal sample to seconds. With 10 input and 16 internal samples per
// symbol, a fraction of 0.5 and an interval of 100 ns give 31.25 ns. The interval comes from the
// settings because the state's copy may be scaled to the working rate.
int GPDemodEngine::GetFractionalTiming(float* out) const {
  if (internalSamplesPerSymbol <= 0) return -1;
  *out = static_cast<float>(m_inputSamplesPerSymbol / internalSamplesPerSymbol *
                            fractionalTiming * m_settings.samplingInterval);
  return 0;
}

float GPDemodEngine::GetRecommendedBandwidth(GPModulationTypeTag type, float rate,
                                             FIRFilterTypeTag filter, float alpha) {
  // The order of the tests matters: MSK skips this unfiltered case and keeps its own formula, and
  // the later range comparisons depend on the enumeration's order.
  if (filter == FILTER_NONE && type != GP_MSK) return rate * 8.0f;
  if (type == GP_OQPSK) return 2.0f * rate * (1.0f + alpha);
  if (type == GP_MSK) return rate * alpha * 12.0f;
  if (type >= GP_GFSK && type <= GP_4FSK) return rate * 8.0f;
  if (type > GP_4FSK) return rate;
  return rate * (1.0f + alpha);
}

double GPDemodEngine::GetMaxSymbolRate(GPModulationTypeTag type, double interval,
                                       FIRFilterTypeTag filter, float alpha) {
  if (type < GP_QPSK || type > GP_4FSK || !(interval > 0.0)) return 0.0;
  if (type == GP_MSK) return 1.0 / (alpha * interval * 12.0);
  if (type == GP_OQPSK && filter != FILTER_NONE) return 1.0 / (2.0 * (1.0 + alpha) * interval);
  if (type >= GP_GFSK || filter == FILTER_NONE) return 1.0 / (8.0 * interval);
  return 1.0 / ((1.0 + alpha) * interval);
}

int GPDemodEngine::GetDefaultAnalysisSize(GPModulationTypeTag type) {
  if (type == GP_128QAM) return 200;
  if (type == GP_256QAM) return 400;
  if (type > GP_4FSK) return 0;
  return 128;
}

int GPDemodEngine::EstimateFilterPrecharge() const {
  constexpr int kLeast = 256;
  if (!(m_state.symbolPeriod > 0.0) || !(m_state.samplingInterval > 0.0)) return kLeast;
  const float workingRate = static_cast<float>(16.0 / m_state.symbolPeriod);
  // Working samples per input sample: at 10 input samples per symbol it is 1.6, at 32 it is 0.5,
  // which raises the base from 46 to 91.
  const double ratio = workingRate * m_state.samplingInterval;
  const int base = ratio >= 1.0 ? 46 : 1 + static_cast<int>(45.0 / ratio);
  int taps = 1;
  if (m_measurementFilter)
    taps = m_measurementFilter->GetRecommendedTapSize(
        workingRate, static_cast<float>(1.0 / m_state.symbolPeriod), m_measurementParameter);
  // Taps are counted at the working rate, so dividing by the ratio gives input samples: 200 taps
  // at 1.6 add 125.
  int result = base + static_cast<int>(std::ceil(taps / ratio)) + (m_channelFilter ? 201 : 0);
  return std::max(result, kLeast);
}

// During an analysis this is the window as scaled so far, not the one the owner set.
void GPDemodEngine::GetAnalysisWindow(int* start, int* end) const {
  *start = m_state.windowStart;
  *end = m_state.windowEnd;
}

void GPDemodEngine::SetSymbolOffset(double symbols) {
  m_state.timing = symbols * m_state.samplesPerSymbol;
}

void GPDemodEngine::SetOriginOffset(double i, double q) {
  m_state.originI = i;
  m_state.originQ = q;
}

int GPDemodEngine::SetSymbolIQ(const double* measI, const double* measQ, const double* refI,
                               const double* refQ) {
  if (m_state.symbolCount <= 0) return 0;
  const int count = std::min(m_state.symbolCount, kDemodInputLimit);
  CopyOrClear(m_state.measuredI, measI, count);
  CopyOrClear(m_state.measuredQ, measQ, count);
  CopyOrClear(m_state.referenceI, refI, count);
  CopyOrClear(m_state.referenceQ, refQ, count);
  return count;
}

// memmove allows the source to overlap the destination, as when a caller passes the state's own
// arrays.
void GPDemodEngine::CopyOrClear(double* to, const double* from, int n) {
  if (n <= 0) return;
  if (from != nullptr)
    std::memmove(to, from, static_cast<size_t>(n) * sizeof(double));
  else
    std::fill(to, to + n, 0.0);
}

}  // namespace Sorrel
