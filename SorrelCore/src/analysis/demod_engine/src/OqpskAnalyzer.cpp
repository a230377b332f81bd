// Unlike qvfsp's oqpsk_*.cpp: the block is resampled to 8 samples per symbol and read at 2 per symbol (qvfsp reads splines of the record at its own rate), failures are -101 .. -113 (qvfsp: -1, 10).
// The offset-QPSK analyzer: the Q channel changes half a symbol after the I
// channel, so the block is demodulated at 8 samples per symbol on
// half-symbol values instead of by the generic timing and carrier passes.

#include <algorithm>
#include <cmath>
#include <limits>

#include "DemodConstants.h"
#include "GPDemodEngine.h"
#include "fsp/iq_routines.h"
#include "sorrel/VecCplx32.h"

namespace Sorrel {

namespace {

constexpr int kSps = kOqpskWorkingResolution;
constexpr int kHalf = kSps / 2;  // working samples per half-symbol

// RMS of |x| over [from, to).
double RmsOver(const double* i, const double* q, int from, int to) {
  double sum = 0.0;
  for (int k = from; k < to; ++k) sum += i[k] * i[k] + q[k] * q[k];
  return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

}  // namespace

double GPDemodEngine::NormalizeToReference(const double* mI, const double* mQ, double* rI, double* rQ, int n,
                                           double* waveI, double* waveQ, int waveLength) {
  // Without the first 4 and the last 3 values, where the filters settle.
  const int from = std::min(4, n), to = std::max(from, n - 3);
  const double measured = RmsOver(mI, mQ, from, to);
  const double reference = RmsOver(rI, rQ, from, to);
  const double factor = reference > 0.0 ? measured / reference : 1.0;
  for (int k = 0; k < n; ++k) {
    rI[k] *= factor;
    rQ[k] *= factor;
  }
  for (int k = 0; k < waveLength; ++k) {
    waveI[k] *= factor;
    waveQ[k] *= factor;
  }
  return measured;
}

double GPDemodEngine::MeasureOqpskAmplitude(const double* i, const double* q, int halfSymbols) {
  // All but 2 symbols at the start and 6 at the end.
  return RmsOver(i, q, std::min(4, halfSymbols), std::max(std::min(4, halfSymbols), halfSymbols - 12));
}

GPDemodEngine::OqpskFit GPDemodEngine::RefineOqpsk(const double* i, const double* q, int from, int to,
                                                   double timing, int halfSymbols) {
  OqpskFit best;
  best.error = std::numeric_limits<double>::max();
  const int points = to - from;
  double* work = m_arena.AllocateDoubles(std::max(points, 1) + 4LL * std::max(halfSymbols, 1));
  if (work == nullptr || points < 3) {
    if (work != nullptr) m_arena.Release(1);
    return best;
  }
  double* mI = work + std::max(points, 1);
  double* mQ = mI + std::max(halfSymbols, 1);
  double* rI = mQ + std::max(halfSymbols, 1);
  double* rQ = rI + std::max(halfSymbols, 1);
  NaturalSplineCoefficients(i + from, points, m_oqpsk.splineI + from, work);
  NaturalSplineCoefficients(q + from, points, m_oqpsk.splineQ + from, work);
  for (int c = 0; c < 33; ++c) {
    const double t = timing - 1.0 / 32.0 + c / 512.0;
    int n = 0;
    for (; n < halfSymbols; ++n) {
      const double x = t + kHalf * n - from;
      if (x < 0.0 || x > points - 1) break;
      mI[n] = NaturalSplineValue(i + from, m_oqpsk.splineI + from, x, points);
      mQ[n] = NaturalSplineValue(q + from, m_oqpsk.splineQ + from, x, points);
    }
    if (n < 8) continue;
    std::copy(m_oqpsk.referenceSymbolI, m_oqpsk.referenceSymbolI + n, rI);
    std::copy(m_oqpsk.referenceSymbolQ, m_oqpsk.referenceSymbolQ + n, rQ);
    OqpskFit fit;
    fit.timing = t;
    double error = std::numeric_limits<double>::max();
    for (int round = 0; round < 3; ++round) {
      const double referenceRms = RmsAmplitude(rI, rQ, n);
      const double measuredRms = ScaleToAmplitude(mI, mQ, rI, rQ, referenceRms, n, rI, rQ);
      if (referenceRms > 0.0) fit.gain *= measuredRms / referenceRms;
      double intercept = 0.0, slope = 0.0;
      error = FitLinearPhase(mI, mQ, rI, rQ, n, &intercept, &slope);
      fit.phase += intercept;
      fit.slope += slope;
      RotateByRamp(mI, mQ, intercept, slope, n, mI, mQ);
      double dI = 0.0, dQ = 0.0;
      fsp::meanOffsetIQ(mI, mQ, rI, rQ, n, &dI, &dQ);
      if (round < 2) {
        fsp::subtractOffsetIQ(mI, mQ, dI, dQ, n);
        // The offset is measured after the rotation: carried back to the
        // block's own frame it turns with the phase found so far.
        const double angle = fit.phase;
        fit.originI += dI * std::cos(angle) - dQ * std::sin(angle);
        fit.originQ += dI * std::sin(angle) + dQ * std::cos(angle);
      }
    }
    fit.error = error;
    if (error < best.error) best = fit;
  }
  m_arena.Release(1);
  return best;
}

int GPDemodEngine::TrimToWindow(int windowStart, int windowEnd, int burstEnd, double* timing, int* first,
                                int* symbols) {
  *first = 0;
  while (*timing < windowStart) {
    *timing += kSps;
    *first += 2;
  }
  *symbols = static_cast<int>((std::min(windowEnd, burstEnd) - *timing + 1) / kSps);
  return *symbols < 16 ? 1 : 0;
}

int GPDemodEngine::AnalyzeOqpsk(double* i, double* q, double* refI, double* refQ, int n) {
  DemodState& state = m_state;
  const double interval = GetSamplingInterval(), period = GetSymbolPeriod();
  int windowStart = 0, windowEnd = 0;
  GetAnalysisWindow(&windowStart, &windowEnd);
  const double maximumError = m_maximumFrequencyError;
  if (n < windowEnd) return -101;
  if (n < windowEnd - windowStart) return -102;
  if (n > kDemodInputLimit) return -104;
  const double sps0 = period / interval;

  // To 8 samples per symbol, in place.
  m_inputSamplesPerSymbol = static_cast<float>(sps0);
  internalSamplesPerSymbol = kSps;
  const double ratio = kSps / sps0;
  resampleRatio = static_cast<float>(ratio);
  m_decimation = std::max(kSps / std::max(outputSamplesPerSymbol, 1), 1);
  const int resampled = static_cast<int>(static_cast<double>(resampleRatio) * n);
  if (refI != nullptr && refQ != nullptr) {
    std::fill(refI, refI + resampled, 0.0);
    std::fill(refQ, refQ + resampled, 0.0);
  }
  n = ResampleToWorkingRate(i, q, i, q, resampleRatio, n);
  ScaleState(state, ratio);
  state.sampleCount = n;
  ScaleConditioningInterval(ratio);
  m_outputLength = n / m_decimation;
  if (m_measurementFilter) {
    const float rate = static_cast<float>(1.0 / state.samplingInterval);
    const float symbolRate = static_cast<float>(1.0 / period);
    const int taps = m_measurementFilter->GetRecommendedTapSize(rate, symbolRate, m_measurementParameter);
    m_measurementFilter->SetParameters(rate, symbolRate, m_measurementParameter, taps);
  }
  windowStart = state.windowStart;
  windowEnd = state.windowEnd;
  CheckAbort();

  int burstStart = 0, burstEnd = 0;
  if (DetectOqpskBurst(i, q, n, kSps, &burstStart, &burstEnd, m_amplitudeTrack) != 0) return -105;
  if (burstStart > windowEnd || burstEnd < windowStart) return -106;
  state.burstStart = burstStart;
  state.burstEnd = burstEnd;

  OqpskCarrier carrier;
  std::fill(m_oqpsk.mixedI, m_oqpsk.mixedI + n, 0.0);
  std::fill(m_oqpsk.mixedQ, m_oqpsk.mixedQ + n, 0.0);
  if (EstimateOqpskFrequency(i, q, burstStart, burstEnd, kSps, maximumError, m_oqpsk.mixedI, m_oqpsk.mixedQ,
                             &carrier) != 0)
    return -107;
  if (FilterSignal(m_oqpsk.mixedI, m_oqpsk.mixedQ, m_measurementFilter.get(), 1, n, m_oqpsk.mixedI,
                   m_oqpsk.mixedQ) != 0)
    return -108;
  CheckAbort();

  // Two samples per symbol, then the I channel's timing (in half-symbols).
  const int halfCount = n / kHalf;
  double* halfI = m_amplitudeTrack;  // free again after the burst search
  double* halfQ = m_phaseTrack;
  for (int k = 0; k < halfCount; ++k) {
    halfI[k] = m_oqpsk.mixedI[kHalf * k];
    halfQ[k] = m_oqpsk.mixedQ[kHalf * k];
  }
  OqpskTiming found;
  // Two symbols of margin: the detection may miss a half-symbol at either
  // end, and the search keeps only the instants that carry power.
  const int searchFrom = std::max(burstStart / kHalf - 4, 0);
  const int searchTo = std::min(burstEnd / kHalf + 5, halfCount);
  if (SearchOqpskTiming(halfI, halfQ, searchFrom, searchTo, &found) != 0) return -109;
  const int halfSymbols = found.halfSymbols;
  double timing = kHalf * found.timing;  // working samples
  if (ChooseIqOrder(halfSymbols) != 0) return -110;
  const bool qLeads = m_oqpsk.startsWithQ;

  if (m_referenceFilter) {
    const float rate = static_cast<float>(kSps / period), symbolRate = static_cast<float>(1.0 / period);
    const int taps = m_referenceFilter->GetRecommendedTapSize(rate, symbolRate, m_referenceParameter);
    m_referenceFilter->SetParameters(rate, symbolRate, m_referenceParameter, taps);
  }
  // The reference from the half-symbol decisions: 4 samples each, gain 2.
  const int waveLength = std::min(FilterReference(m_oqpsk.referenceSymbolI, m_oqpsk.referenceSymbolQ,
                                                  m_oqpsk.referenceWaveI, m_oqpsk.referenceWaveQ, kHalf,
                                                  m_oqpsk.decisionI, m_oqpsk.decisionQ, halfSymbols),
                                  kOqpskWorkingCapacity);
  for (int k = 0; k < waveLength; ++k) {
    m_oqpsk.referenceWaveI[k] *= 2.0;
    m_oqpsk.referenceWaveQ[k] *= 2.0;
  }
  for (int k = 0; k < halfSymbols; ++k) {
    m_oqpsk.referenceSymbolI[k] *= 2.0;
    m_oqpsk.referenceSymbolQ[k] *= 2.0;
  }
  m_oqpsk.amplitude = NormalizeToReference(m_oqpsk.halfSymbolI, m_oqpsk.halfSymbolQ, m_oqpsk.referenceSymbolI,
                                           m_oqpsk.referenceSymbolQ, halfSymbols, m_oqpsk.referenceWaveI,
                                           m_oqpsk.referenceWaveQ, waveLength);
  CheckAbort();

  // The measured half-symbols were turned by j for a leading Q: so is the
  // filtered block the refinement reads.
  if (qLeads) MixFrequency(m_oqpsk.mixedI, m_oqpsk.mixedQ, m_oqpsk.mixedI, m_oqpsk.mixedQ, 0, n, kSps, 0.0, kPi / 2);
  const OqpskFit fit = RefineOqpsk(m_oqpsk.mixedI, m_oqpsk.mixedQ, burstStart, burstEnd + 1, timing, halfSymbols);
  if (!(fit.error < std::numeric_limits<double>::max())) return -111;
  timing = fit.timing;
  // The carrier left after the fit, as a correction: per working sample
  // the slope per half-symbol over 4 samples.
  const double perSample = carrier.frequency / kSps - fit.slope / kHalf;
  const double turn = qLeads ? kPi / 2 : 0.0;
  const double correctionPhase = -carrier.phase + turn - fit.phase + fit.slope * timing / kHalf;
  const double frequency = perSample * kSps;  // correction, radians per symbol
  // The reference at the measured level.
  for (int k = 0; k < waveLength; ++k) {
    m_oqpsk.referenceWaveI[k] *= fit.gain;
    m_oqpsk.referenceWaveQ[k] *= fit.gain;
  }

  // The carrier off the whole block, filtered back into i/q, the origin off.
  MixFrequency(i, q, m_oqpsk.mixedI, m_oqpsk.mixedQ, 0, n, kSps, frequency, correctionPhase);
  if (FilterSignal(i, q, m_measurementFilter.get(), 1, n, m_oqpsk.mixedI, m_oqpsk.mixedQ) != 0) return -112;
  fsp::subtractOffsetIQ(i, q, fit.originI, fit.originQ, n);
  CheckAbort();

  // The symbol instants onto whole samples.
  double fraction = timing - std::trunc(timing);
  fractionalTiming = static_cast<float>(fraction);
  ApplyFractionalDelay(i, q, i, q, n, fraction);
  const int start = static_cast<int>(timing);

  // The reference waveform at the block's level over the burst.
  std::fill(m_oqpsk.fittedI, m_oqpsk.fittedI + kOqpskHalfSymbolCapacity, 0.0);
  double* waveI = m_oqpsk.splineI;  // the splines are no longer needed
  double* waveQ = m_oqpsk.splineQ;
  std::fill(waveI, waveI + n, 0.0);
  std::fill(waveQ, waveQ + n, 0.0);
  for (int k = 0; k < waveLength && start + k < n; ++k) {
    waveI[start + k] = m_oqpsk.referenceWaveI[k];
    waveQ[start + k] = m_oqpsk.referenceWaveQ[k];
  }
  const int from = std::min(burstStart + 4, n), to = std::max(from, std::min(burstEnd + 1, n) - 3);
  const double blockRms = RmsOver(i, q, from, to), waveRms = RmsOver(waveI, waveQ, from, to);
  if (waveRms > 0.0)
    for (int k = 0; k < n; ++k) {
      waveI[k] *= blockRms / waveRms;
      waveQ[k] *= blockRms / waveRms;
    }
  m_oqpsk.amplitude = blockRms;
  // Half-symbol values of the measured block and of the reference.
  int taken = 0;
  for (; taken < halfSymbols && start + kHalf * taken < n; ++taken) {
    const int at = start + kHalf * taken;
    m_oqpsk.fittedI[taken] = i[at];
    m_oqpsk.fittedQ[taken] = q[at];
    m_oqpsk.referenceSymbolI[taken] = waveI[at];
    m_oqpsk.referenceSymbolQ[taken] = waveQ[at];
  }
  const double amplitude = MeasureOqpskAmplitude(m_oqpsk.fittedI, m_oqpsk.fittedQ, taken);
  // The output waveforms.
  DecimateOutput(i, q, i, q, n, m_decimation, timing);
  if (refI != nullptr && refQ != nullptr) DecimateOutput(refI, refQ, waveI, waveQ, n, m_decimation, timing);

  int firstHalf = 0, symbols = 0;
  if (TrimToWindow(windowStart, windowEnd, burstEnd, &timing, &firstHalf, &symbols) != 0) return -113;
  symbols = std::min({symbols, (taken - firstHalf) / 2, kDemodInputLimit});
  if (symbols < 16) return -113;

  // The results: one symbol per pair of half-symbols, I from the first and
  // Q from the second.
  state.samplesPerSymbol = kSps;
  SetSymbolOffset(timing / kSps);
  SetDataLength(symbols);
  state.frequency = -frequency;
  double phase = -correctionPhase;
  phase -= kTwoPi * std::round(phase / kTwoPi);
  state.phase = phase;
  SetOriginOffset(fit.originI, fit.originQ);
  SetSymbolAmplitude(amplitude);
  for (int k = 0; k < symbols; ++k) {
    const int even = firstHalf + 2 * k;
    state.measuredI[k] = m_oqpsk.fittedI[even];
    state.measuredQ[k] = m_oqpsk.fittedQ[even + 1];
    state.referenceI[k] = m_oqpsk.referenceSymbolI[even];
    state.referenceQ[k] = m_oqpsk.referenceSymbolQ[even + 1];
  }
  // The output waveforms are at the output rate; the timing stays in
  // working samples (8 per symbol).
  resampleRatio /= static_cast<float>(m_decimation);
  return 0;
}

}  // namespace Sorrel
