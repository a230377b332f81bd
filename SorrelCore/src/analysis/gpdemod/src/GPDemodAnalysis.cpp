// One analysis of the demodulator front: the engine run, the estimates, the
// symbols and waveforms, the error figures and the symbol decoding.
#include "sorrel/GPDemodInterface.h"

#include "GPDemodEngine.h"
#include "GPDemodFailure.h"
#include "NaturalSpline.h"
#include "sorrel/DSPUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace Sorrel {

namespace {

constexpr int kAborted = 1000;

// A getter of the engine that fails leaves the estimates unusable.
void CheckOutput(int rc) {
  if (rc != 0) GPDemodFailure::Throw(SORREL_INVALID_OUTPUT, __LINE__);
}

void ImportWaveform(VecCplx32& out, const double* i, const double* q, int start, int n) {
  out.Create(n);
  for (int k = 0; k < n; ++k) out[k] = Cplx32{static_cast<float>(i[start + k]), static_cast<float>(q[start + k])};
}

}  // namespace

SorrelErrorCodeTag GPDemodInterface::AnalyzeIQData(GPDemodResults& r, const VecCplx32& iq) {
  return static_cast<SorrelErrorCodeTag>(Analyze(r, iq, Form::kErrorCode));
}

ReturnState GPDemodInterface::AnalyzeIQData(const VecCplx32& iq, GPDemodResults& r) {
  const int rc = Analyze(r, iq, Form::kReturnState);
  return rc == 0 ? RETURN_STATE_FINISHED : static_cast<ReturnState>(rc);
}

int GPDemodInterface::Analyze(GPDemodResults& r, const VecCplx32& iq, Form form) {
  const bool codes = form == Form::kErrorCode;
  // The early return of the form: an error code or a ReturnState.
  const auto early = [codes](int code, int state) { return codes ? code : state; };
  if (m_iqDump) iq.Dump("IQDump.txt", false);
  m_lastInput = iq;
  const int n = iq.GetSize();
  if (static_cast<long long>(m_analysisStart) + m_analysisLen > n)
    return early(SORREL_IQ_RECORD_TOO_SHORT, RETURN_STATE_BAD_INPUT);
  if (n > kMaxAnalysisSize) return early(SORREL_IQ_RECORD_TOO_LONG, RETURN_STATE_BAD_INPUT);

  m_sampsPerSym = m_savedSampsPerSym = m_sampleRate / m_symbolRate;
  m_samplesNum = m_savedSamplesNum = n;
  if (n > 0) iq.Export(m_measI.get(), m_measQ.get(), n);
  if (m_iqSwap)
    for (int k = 0; k < n; ++k) m_measQ[k] = -m_measQ[k];

  if (m_correctionOn && m_correctionTableLen != 0 && m_correctionTableLen < n) {
    const int m = n / m_correctionTableLen;
    VecReal32 magnitude, phase;
    DSPUtils::Duplicate(magnitude, m_corrTableMag, m);
    DSPUtils::Duplicate(phase, m_corrTablePhase, m);
    SetCorrectionTable(magnitude, phase);
  }

  m_engine->internalSamplesPerSymbol = 16;
  m_engine->outputSamplesPerSymbol = m_ResultPointsPerSymbol;
  const int rc = m_engine->Analyze(m_measI.get(), m_measQ.get(), m_refI.get(), m_refQ.get(), n);
  if (rc == kAborted) return early(1, RETURN_STATE_INTERRUPTED);
  if (codes && m_engine->burstDetectionMode == BURST_DETECTION_ON) {
    if (m_engine->burstDetectionResult == BURST_AT_WINDOW_EDGE) return SORREL_DEMOD_ENGINE_FAILURE_2;
    if (m_engine->burstDetectionResult == BURST_NOT_FOUND) return SORREL_DEMOD_ENGINE_FAILURE_1;
  }
  if (rc != 0) GPDemodFailure::Throw(SORREL_IQ_PROCESSING_ERROR, __LINE__);
  CheckOutput(m_engine->GetFractionalTiming(&r.subSampleTiming));

  const double f = m_engine->resampleRatio;
  m_sampleRate *= f;
  m_sampsPerSym *= f;
  m_samplesNum = std::clamp(static_cast<int>(n * f), 0, kWaveformCapacity);
  m_analysisStart = static_cast<int>(m_analysisStart * f + 0.5);
  m_analysisLen = static_cast<int>(m_analysisLen * f + 0.5);
  const int bigN = m_samplesNum;

  r.measWaveform.Import(m_measI.get(), m_measQ.get(), bigN);
  r.refWaveform.Import(m_refI.get(), m_refQ.get(), bigN);
  if (m_analysisLen > 0) {
    const int start = std::clamp(m_analysisStart, 0, bigN);
    const int length = std::min(m_analysisLen, bigN - start);
    ImportWaveform(r.refIQ, m_refI.get(), m_refQ.get(), start, length);
    ImportWaveform(r.measIQ, m_measI.get(), m_measQ.get(), start, length);
  } else {
    ImportWaveform(r.refIQ, m_refI.get(), m_refQ.get(), 0, bigN);
    ImportWaveform(r.measIQ, m_measI.get(), m_measQ.get(), 0, bigN);
  }

  double value = 0;
  CheckOutput(m_engine->GetSymbolOffset(&value));
  r.symbolOffset = static_cast<float>(value + m_settlings / 2);
  CheckOutput(m_engine->GetFrequencyError(&value));
  r.frequencyError = static_cast<float>(value);
  CheckOutput(m_engine->GetPhaseOffset(&value));
  r.phaseOffset = static_cast<float>(value);
  CheckOutput(m_engine->GetSymbolAmplitude(&value));
  r.symbolAmplitude = static_cast<float>(value);
  const float amplitude = r.symbolAmplitude;
  CheckOutput(m_engine->GetFrequencyDeviation(&value));
  r.symbolFrequency = static_cast<float>(value);
  const int engineLength = m_engine->GetDataLength();
  if (engineLength < 0) GPDemodFailure::Throw(SORREL_INVALID_OUTPUT, __LINE__);
  r.dataLength = std::min(engineLength - m_settlings, m_nofAnalysisSymbols);

  double originI = 0, originQ = 0;
  CheckOutput(m_engine->GetOriginOffset(&originI, &originQ));
  if (!IsFSKType()) {
    r.originOffsetI = static_cast<float>(originI);
    r.originOffsetQ = static_cast<float>(originQ);
    r.originOffsetInDB = static_cast<float>(10 * std::log10((originI * originI + originQ * originQ) / amplitude / amplitude));
  }

  // The symbol grid: the traces and the symbols never reach past the N
  // stored samples (offset QPSK: past the half-symbol values the engine keeps).
  const int points = m_ResultPointsPerSymbol;
  const double t0 = r.symbolOffset - m_engine->fractionalTiming * 0.0625;
  const int shift = std::clamp(static_cast<int>(t0 * m_sampsPerSym + 0.01), 0, bigN);
  int fits = (bigN - shift) / points;
  if (IsMSKType() && m_sampsPerSym > 0)
    fits = std::min(fits, static_cast<int>(std::floor((bigN - 1 - t0 * m_sampsPerSym) / m_sampsPerSym)) + 1);
  if (m_modType == GP_OQPSK) fits = kMaxAnalysisSize / 2;
  r.dataLength = std::clamp(r.dataLength, 0, std::max(fits, 0));

  ImportWaveform(r.measTrace, m_measI.get(), m_measQ.get(), 0, bigN);
  ImportWaveform(r.refTrace, m_refI.get(), m_refQ.get(), 0, bigN);
  const int traceLength = r.dataLength > 0 ? std::min((r.dataLength - 1) * points + 1, bigN - shift) : 0;
  r.measTrace.Truncate(shift, traceLength);
  r.refTrace.Truncate(shift, traceLength);
  r.symbolOffsetTime = static_cast<float>(r.symbolOffset / m_symbolRate);
  r.firstSymbolSample = CalculateAtSymbol(t0, r.dataLength);
  r.measSymbols = m_measSymbols;
  r.refSymbols = m_refSymbols;

  bool largeEvm = false;
  r.iqGainImbalance = r.iqQuadratureError = 999.0f;
  const float scale = m_evmReferenceType == EVM_REF_AMPLITUDE
                          ? amplitude
                          : GetRMSFactor(static_cast<GPModulationTypeTag>(m_modType)) * amplitude;
  if (!IsFSKType()) {
    if (!IsBPSKType())
      m_iqErrorEstimator.Apply(r.iqGainImbalance, r.iqQuadratureError, m_measSymbols, m_refSymbols,
                               m_excludeIQError);
    if (IsMSKType()) {
      m_evmCalculation.Apply(r.rmsEVM, r.peakEVM, r.peakEVMIndex, r.rmsMagError, r.peakMagError, r.peakMagIndex,
                             r.rmsPhaseError, r.peakPhaseError, r.peakPhaseIndex, r.rho, r.evmTrace,
                             r.magErrorTrace, r.phaseErrorTrace, r.measTrace, r.refTrace, scale);
      r.peakEVMSymbol = static_cast<float>(r.peakEVMIndex) / static_cast<float>(points);
      r.peakMagSymbol = static_cast<float>(r.peakMagIndex) / static_cast<float>(points);
      r.peakPhaseSymbol = static_cast<float>(r.peakPhaseIndex) / static_cast<float>(points);
    } else {
      m_evmCalculation.Apply(r.rmsEVM, r.peakEVM, r.peakEVMIndex, r.rmsMagError, r.peakMagError, r.peakMagIndex,
                             r.rmsPhaseError, r.peakPhaseError, r.peakPhaseIndex, r.rho, m_measSymbols,
                             m_refSymbols, scale);
      m_evmCalculation.Apply(r.evmTrace, r.magErrorTrace, r.phaseErrorTrace, r.measTrace, r.refTrace, scale);
      r.peakEVMSymbol = static_cast<float>(r.peakEVMIndex);
      r.peakMagSymbol = static_cast<float>(r.peakMagIndex);
      r.peakPhaseSymbol = static_cast<float>(r.peakPhaseIndex);
    }
    largeEvm = !codes && r.rmsEVM >= 10.0f && m_iqDump;
  }

  m_decoder.Decode(r, IsMSKType() ? m_mskPoints : m_measSymbols, m_refSymbols,
                   static_cast<GPModulationTypeTag>(m_modType));
  // Dumped once the symbols are decoded, so the dump describes this analysis.
  if (largeEvm) WriteLargeEvmDump(r, iq);
  m_correctionTableLen = 0;
  m_analysisStart = m_analysisLen = 0;
  m_nofAnalysisSymbols = INT_MAX;
  return 0;
}

int GPDemodInterface::CalculateAtSymbol(double symbolTime, int count) {
  const int k = static_cast<int>(symbolTime * m_sampsPerSym + 0.01);
  count = std::max(count, 0);
  m_measSymbols.Create(count);
  m_refSymbols.Create(count);
  if (m_modType == GP_OQPSK) {
    // The engine gives one pair a symbol, I at the symbol instant and Q half a
    // symbol later, and no more than the symbols it found.
    const int copied = m_engine->GetSymbolIQ(m_oqpskMeasI.get(), m_oqpskMeasQ.get(), m_oqpskRefI.get(),
                                             m_oqpskRefQ.get(), std::min(count, kMaxAnalysisSize));
    for (int i = 0; i < count; ++i) {
      const bool found = i < copied;
      m_measSymbols[i] = found ? Cplx32{static_cast<float>(m_oqpskMeasI[i]), static_cast<float>(m_oqpskMeasQ[i])}
                               : Cplx32{0.0f, 0.0f};
      m_refSymbols[i] = found ? Cplx32{static_cast<float>(m_oqpskRefI[i]), static_cast<float>(m_oqpskRefQ[i])}
                              : Cplx32{0.0f, 0.0f};
    }
    return k;
  }
  const int points = m_ResultPointsPerSymbol;
  for (int i = 0; i < count; ++i) {
    const int s = k + i * points;
    m_measSymbols[i] = Cplx32{static_cast<float>(m_measI[s]), static_cast<float>(m_measQ[s])};
    m_refSymbols[i] = Cplx32{static_cast<float>(m_refI[s]), static_cast<float>(m_refQ[s])};
  }
  if (IsMSKType() && m_samplesNum >= 2) {
    const int n = m_samplesNum;
    std::vector<double> work(static_cast<size_t>(std::max(n, 1)));
    NaturalSplineCoefficients(m_measI.get(), n, m_splineI.get(), work.data());
    NaturalSplineCoefficients(m_measQ.get(), n, m_splineQ.get(), work.data());
    m_mskPoints.Create(count + 1);
    double x = symbolTime * m_sampsPerSym;
    for (int i = 0; i <= count; ++i) {
      const double at = std::clamp(x, 0.0, static_cast<double>(std::max(n - 1, 0)));
      m_mskPoints[i] = Cplx32{static_cast<float>(NaturalSplineValue(m_measI.get(), m_splineI.get(), at, n)),
                              static_cast<float>(NaturalSplineValue(m_measQ.get(), m_splineQ.get(), at, n))};
      x += (i == 0 || i == count - 1) ? m_sampsPerSym / 2 : m_sampsPerSym;
    }
  }
  return k;
}

float GPDemodInterface::GetRMSFactor(GPModulationTypeTag type) const {
  if (m_evmReferenceType == EVM_REF_AMPLITUDE) return 1.0f;
  switch (type) {
    case GP_16QAM:
      return 0.74535596f;
    case GP_32QAM:
      return 0.6324555f;
    case GP_64QAM:
      return 0.65465367f;
    case GP_128QAM:
      return 0.5821022f;
    case GP_256QAM:
      return 0.6146363f;
    default:
      return 1.0f;
  }
}

}  // namespace Sorrel
