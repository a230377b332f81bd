/*
 * Turns a block of complex samples into symbols, signal estimates and a decimated output, working
 * in place on the caller's arrays. Carrier estimates are removed from the signal one after
 * another, with their sum carried in radians per symbol, and the block is brought to a fixed
 * working rate in between. Two timing and carrier passes run, the second on a filtered copy,
 * before the symbol grid is laid and the modulation flags choose between level or frequency
 * analysis and symbol analysis. The shared DemodState changes units on the way, from input samples
 * to working samples to output samples, so the order of the stages matters.
 */
#include <algorithm>
#include <cmath>

#include "DemodConstants.h"
#include "GPDemodEngine.h"
#include "conditioning/conditioning.h"
#include "fsp/iq_routines.h"
#include "sorrel/VecCplx32.h"

namespace Sorrel {

namespace {

// Filters the block i/q in place, the filter's delay compensated.
void FilterInPlace(FIRBaseFilter& filter, double* i, double* q, int n) {
  // The block passes through single precision here, although the caller's arrays are double.
  VecCplx32 block;
  block.Import(i, q, n);
  filter.Apply(block, block, true);
  block.Export(i, q, n);
}

}  // namespace

// Returns 0 on success, -2 or -3 for rejected settings, and otherwise the negative code of the
// stage that failed in DemodulatePrepared. The signal arrays are overwritten and must hold the
// resampled length, which is greater than n whenever the input has fewer samples per symbol than
// the working resolution.
int GPDemodEngine::Demodulate(DemodState& state, double* i, double* q, double* refI,
                              double* refQ, int n) {
  burstDetectionResult = 0;
  // The negated comparisons also turn away NaN, which a plain <= 0 test would let through.
  if (!(state.samplingInterval > 0.0) || !(state.symbolPeriod > 0.0) ||
      state.modulation == nullptr || n < 0 || n > kDemodInputLimit || outputSamplesPerSymbol < 1 ||
      outputSamplesPerSymbol > kDemodWorkingResolution) {
    WriteError("Parameter setting error.");
    return -2;
  }
  state.samplesPerSymbol = state.symbolPeriod / state.samplingInterval;
  if (state.samplesPerSymbol < 1.0) {
    WriteError("Too long sampling interval.");
    return -3;
  }
  // At 4 samples per symbol the factor is 4, at 1.5 it is 10, and above 16 the quotient truncates
  // to 0 and is raised to 1.
  state.upsampleFactor = std::clamp(static_cast<int>(16.0 / state.samplesPerSymbol), 1, 16);
  state.symbolCount = -1;
  state.burstStart = state.burstEnd = state.rangeStart = state.rangeEnd = 0;
  state.flags = state.modulation->classFlags;

  CheckAbort();
  if (m_correctionActive && n > 0)
    CorrectAndResample(i, q, kFspApplyCorrection | kFspWriteBack, 0, n, nullptr, nullptr);
  CheckAbort();

  if (m_channelFilter && n > 0) {
    m_channelFilter->SetParameters(static_cast<float>(1.0 / state.samplingInterval),
                                   m_channelParameter1, m_channelParameter2, 201);
    FilterInPlace(*m_channelFilter, i, q, n);
  }

  // The a-priori offset of SetFrequencyError stays in state.frequency as the
  // running total of removed carrier frequency.
  state.timing = 0.0;
  state.amplitude = 0.0;
  state.levelSpan = 0.0;
  return DemodulatePrepared(state, i, q, refI, refQ, n);
}

// Expects samplesPerSymbol and the modulation to be set already. state.frequency comes in as the
// carrier still to be removed, is moved to a local sum, and is then free for the estimate of each
// pass.
int GPDemodEngine::DemodulatePrepared(DemodState& state, double* i, double* q, double* refI,
                                     double* refQ, int n) {
  // The carrier frequency removed so far, radians per symbol.
  double removed = state.frequency;
  state.frequency = 0.0;
  if (state.modulation->ownAnalysis == 1) {
    if (removed != 0.0) RotateSignal(i, q, n, 0.0, removed / state.samplesPerSymbol);
    const int result = AnalyzeOqpsk(i, q, refI, refQ, n);
    // The analysis saw a signal with this offset already taken out, so it is added back to report
    // the total carrier.
    state.frequency += removed;
    return result;
  }
  if (removed != 0.0) RotateSignal(i, q, n, 0.0, removed / state.samplesPerSymbol);
  const double coarse = EstimateCoarseFrequency(state, i, q, n);
  if (coarse != 0.0) {
    RotateSignal(i, q, n, 0.0, coarse / state.samplesPerSymbol);
    removed += coarse;
  }

  // To the working resolution. The caller's arrays hold the resampled block.
  const double ratio = kDemodWorkingResolution / state.samplesPerSymbol;
  m_inputSamplesPerSymbol = static_cast<float>(state.samplesPerSymbol);
  resampleRatio = static_cast<float>(ratio);
  m_decimation = kDemodWorkingResolution / outputSamplesPerSymbol;
  // Uses the float ratio and the same truncation as ResampleToWorkingRate, so the cleared
  // reference length equals the resampled length: a ratio of 2.5 and 1001 samples give 2502.
  const int resampled = static_cast<int>(static_cast<double>(resampleRatio) * n);
  if (refI != nullptr && refQ != nullptr) {
    std::fill(refI, refI + resampled, 0.0);
    std::fill(refQ, refQ + resampled, 0.0);
  }
  n = ResampleToWorkingRate(i, q, i, q, resampleRatio, n);
  m_outputLength = n / m_decimation;
  // From here samplesPerSymbol and samplingInterval describe the working rate. The filter settings
  // below depend on that, so the scaling has to come first.
  ScaleState(state, ratio);
  ScaleConditioningInterval(ratio);
  const double sps = state.samplesPerSymbol;
  if (m_measurementFilter) {
    const float rate = static_cast<float>(1.0 / state.samplingInterval);
    const float symbolRate = static_cast<float>(1.0 / state.symbolPeriod);
    const int taps = m_measurementFilter->GetRecommendedTapSize(rate, symbolRate, m_measurementParameter);
    m_measurementFilter->SetParameters(rate, symbolRate, m_measurementParameter, taps);
  }
  // The upsample factor is 1 from here on, so the working signal needs no
  // interpolation (which could fail with -4).
  SetWorkingSignal(i, q);

  CheckAbort();
  // This pass sees the unfiltered signal. For QAM it returns at once with a zero frequency, so the
  // rotation below is skipped.
  if (EstimateTimingAndCarrier(state, n, 0) != 0) return -5;
  if (state.frequency != 0.0) {
    RotateSignal(i, q, n, 0.0, state.frequency / sps);
    removed += state.frequency;
  }
  // The filtered copy goes to the work arrays and leaves i and q unfiltered. They are filtered
  // below, after the second carrier removal; writing the result back here would filter them twice.
  if (FilterSignal(m_workI, m_workQ, m_measurementFilter.get(), 1, n, i, q) != 0) return -6;
  CheckAbort();
  SetWorkingSignal(m_workI, m_workQ);
  if (EstimateTimingAndCarrier(state, n, 1) != 0) return -7;

  // Carrier removal with the second pass's estimate, then the measurement
  // filter on the result.
  const double perSample = state.frequency / sps;
  // Kept because later stages overwrite state.phase, as MskReference does; AnalyzeSymbols adds it
  // back at the end.
  const double passPhase = state.phase;
  // The start angle is set back by timing samples, so that the angle reaches state.phase exactly
  // at sample index state.timing.
  RotateSignal(i, q, n, state.phase - perSample * state.timing, perSample);
  removed += state.frequency;
  if (FilterSignal(i, q, m_measurementFilter.get(), 1, n, i, q) != 0) return -6;
  SetWorkingSignal(i, q);

  PlaceSymbolGrid(state, n);
  std::copy(i, i + n, m_workI);
  std::copy(q, q + n, m_workQ);
  SetWorkingSignal(m_workI, m_workQ);
  fractionalTiming = static_cast<float>(FractionalTimingOf(sps, state.timing, state.burstStart));
  // Moves the symbol instants of the work copy onto whole samples, which lets SampleSymbols index
  // them directly. i and q stay undelayed for the later fit and output.
  ApplyFractionalDelay(m_workI, m_workQ, m_workI, m_workQ, n, fractionalTiming);

  if ((state.flags & (MOD_ASK | MOD_FSK)) != 0) {
    AnalyzeLevelsOrFrequency(state, i, q, n, removed);
    return 0;
  }
  AnalyzeSymbols(state, i, q, refI, refQ, n, removed, passPhase);
  return 0;
}

// Makes the timing absolute and counts the symbol instants up to the range end. With 16 samples
// per symbol, timing 37.25 and range end 100, the quotient 3.92 truncates to 3 and the added one
// gives 4 symbols, at 37.25, 53.25, 69.25 and 85.25; the range end becomes 102.
void GPDemodEngine::PlaceSymbolGrid(DemodState& state, int n) {
  const double sps = state.samplesPerSymbol;
  state.timing += state.rangeStart;  // the passes measure from the range start
  if ((state.flags & (MOD_MSK | MOD_GMSK)) != 0) {
    state.timing += sps / 2.0;
    state.rangeEnd -= static_cast<int>(sps / 2.0);
  }
  state.rangeStart = static_cast<int>(state.timing);
  const int symbols = static_cast<int>((state.rangeEnd - state.timing) / sps) + 1;
  state.rangeEnd = std::min(static_cast<int>(symbols * sps + state.timing) + 1, n);
  state.symbolCount = std::min(symbols, kDemodInputLimit);
}

void GPDemodEngine::AnalyzeLevelsOrFrequency(DemodState& state, double* i, double* q, int n,
                                             double removed) {
  state.frequency = removed;
  // PrepareTracks places its splines from rangeStart on, so this has to be cleared before the call
  // for them to begin at sample 0.
  state.rangeStart = 0;
  PrepareTracks(state, n);
  if ((state.flags & MOD_FSK) != 0) {
    AnalyzeFsk(state, m_workI, m_workQ, n);
  } else {
    AnalyzeAsk(state, m_workI, m_workQ, n);
    state.deviation = state.amplitude;
  }
  // Timing is not touched by the scaling and is still in working samples, as DecimateOutput
  // expects.
  ScaleState(state, 1.0 / m_decimation);
  DecimateOutput(i, q, m_workI, m_workQ, n, m_decimation, state.timing);
  m_symbolTimingOut = state.timing;
  resampleRatio /= static_cast<float>(m_decimation);
}

void GPDemodEngine::AnalyzeSymbols(DemodState& state, double* i, double* q, double* refI,
                                   double* refQ, int n, double removed, double passPhase) {
  SampleSymbols(state, m_workI, m_workQ, n);
  // The amplitude and offset stages leave out up to ten edge symbols.
  const int symbols = state.symbolCount;
  // With 57 symbols the margin is 5, leaving 52 from index 2 on; below 10 symbols nothing is left
  // out.
  const int margin = std::min(symbols / 10, 10);
  const int first = margin / 2;
  const int used = symbols - margin;
  EstimateAmplitude(state, state.measuredI + first, state.measuredQ + first, used);
  CheckAbort();
  float timingCorrection = 0.0f;
  if (refI != nullptr && refQ != nullptr) {
    if ((state.flags & (MOD_MSK | MOD_GMSK)) != 0) {
      // The reference's phase comes off the symbols and off both forms of
      // the signal: the working one (on the symbol instants) and the one the
      // fit and the output are made from.
      MskReference(state, refI, refQ);
      RotateSignal(state.measuredI, state.measuredQ, symbols, state.phase, 0.0);
      RotateSignal(m_workI, m_workQ, n, state.phase, 0.0);
      RotateSignal(i, q, n, state.phase, 0.0);
    } else {
      DecideAndReference(state, refI, refQ);
    }
    m_symbolTimingOut = state.timing;
    const int firstOutput = static_cast<int>(state.timing) / m_decimation;
    const double referencePhase = state.phase;
    const bool plainFit = (state.flags & (MOD_PSK | MOD_QAM)) != 0 && !m_referenceFilter;
    const double gain = plainFit ? FitSymbols(state)
                                 : FitSymbolsWithTiming(&timingCorrection, state, i, q, n,
                                                        fractionalTiming);
    // Starts again from i and q with the whole delay, rather than delaying the work copy a second
    // time, so the output is interpolated once.
    ApplyFractionalDelay(m_workI, m_workQ, i, q, n,
                         static_cast<double>(timingCorrection) + fractionalTiming);
    DecimateOutput(i, q, m_workI, m_workQ, n, m_decimation, state.timing);
    ScaleState(state, 1.0 / m_decimation);
    resampleRatio /= static_cast<float>(m_decimation);
    ScaleReference(state, refI, refQ, gain);
    EstimateAmplitude(state, state.referenceI + first, state.referenceQ + first, used);
    // The fit's residual carrier, per output sample.
    const double step = state.frequency / state.samplesPerSymbol;
    // The start angle is chosen so that the angle equals state.phase at the output sample of the
    // first symbol.
    RotateSignal(i, q, n / m_decimation, state.phase - firstOutput * step, step);
    state.frequency += removed;
    state.phase += passPhase + referencePhase;
  } else {
    EstimateOriginOffset(state, state.measuredI + first, state.measuredQ + first, used);
    state.frequency = removed;
  }
  // Brings the summed phase into (-pi, pi]. 7.5 loses one turn and becomes about 1.217; -4 has no
  // whole turn to lose and becomes about 2.283.
  state.phase -= kTwoPi * std::trunc(state.phase / kTwoPi);
  if (state.phase <= -kPi)
    state.phase += kTwoPi;
  else if (state.phase > kPi)
    state.phase -= kTwoPi;
  fsp::subtractOffsetIQ(i, q, state.originI, state.originQ, n / m_decimation);
  // Added last, because the decimation and the reported symbol timing above use the uncorrected
  // value.
  state.timing += timingCorrection;
}

}  // namespace Sorrel
