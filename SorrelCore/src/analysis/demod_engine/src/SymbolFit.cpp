// The fine fit of the measured symbols to the reference: carrier phase,
// residual frequency, origin offset and gain, optionally with a fractional
// timing correction.

#include <algorithm>
#include <cmath>

#include "DemodConstants.h"
#include "GPDemodEngine.h"
#include "fsp/atan2_batch.h"
#include "fsp/demod_measures.h"
#include "fsp/iq_routines.h"
#include "sorrel/SorrelException.h"

namespace Sorrel {

namespace {

// Finds the phase, frequency and origin offset that bring measured symbols onto the reference,
// then corrects the measured symbols with them. FitPhaseAndFrequency fits a weighted line to the
// phase difference, IterateFit alternates it with an origin estimate, and ApplyFit stores the
// result and applies it. FitSymbols does this once; FitSymbolsWithTiming does it over a grid of
// timing offsets and keeps the lowest error. The reference arrays are rescaled in place on the
// way, so both take the reference's RMS first: the gain they return is relative to it.
constexpr double kNoFit = 1e30;
// FitSymbols stops once the origin offset's power falls below this part of
// the symbol power.
constexpr double kOriginFloor = 1e-10;
constexpr int kFitIterations = 3;

// Reduces an angle into (-pi, pi].
double Wrapped(double a) {
  while (a > kPi) a -= 2.0 * kPi;
  while (a <= -kPi) a += 2.0 * kPi;
  return a;
}

}  // namespace

// Input and output may be the same arrays, as in ApplyFit; the copy is then skipped.
void GPDemodEngine::RotateByRamp(const double* i, const double* q, double phase, double step, int n,
                                 double* outI, double* outQ) {
  if (outI != i) std::copy(i, i + n, outI);
  if (outQ != q) std::copy(q, q + n, outQ);
  if (phase != 0.0 || step != 0.0) RotateSignal(outI, outQ, n, phase, step);
}

// Brings a reference of RMS target to the RMS of the measured symbols, which is returned. With a
// measured RMS of 2 and a target of 0.5 the factor is 4; a target of 0 leaves the reference
// unscaled.
double GPDemodEngine::ScaleToAmplitude(const double* mI, const double* mQ, const double* rI,
                                       const double* rQ, double target, int n, double* outI,
                                       double* outQ) {
  const double rms = RmsAmplitude(mI, mQ, n);
  const double factor = target > 0.0 ? rms / target : 1.0;
  for (int k = 0; k < n; ++k) {
    outI[k] = rI[k] * factor;
    outQ[k] = rQ[k] * factor;
  }
  return rms;
}

// Returns the mean squared error left after the fit. The slope is held at 0 unless a frequency
// error is allowed.
double GPDemodEngine::FitPhaseAndFrequency(const double* mI, const double* mQ, const double* rI,
                                           const double* rQ, int n, double* phase,
                                           double* slope) const {
  int skipped = 0;
  while (skipped < n && mI[skipped] == 0.0 && mQ[skipped] == 0.0) ++skipped;
  const int j = n - skipped;
  // Too few symbols for a line: phase and slope are not written, so the caller's values stand.
  if (j < 8) return kNoFit;
  // The phase difference of measured and reference symbols, unwrapped along
  // the block from the phase steps of each; weighted by the measured power.
  // The angles are taken a chunk at a time: the y and x of the measured
  // steps, then of the reference steps (at the first symbol, the angles of
  // the symbols themselves), then all their atan2 at once.
  double sumW = 0.0, sumWTheta = 0.0, sumWXX = 0.0, sumWXTheta = 0.0;
  double theta = 0.0;
  // The line is fitted about the middle of the used symbols, and the phase is then carried back to
  // index 0. With 4 symbols skipped of 104, the middle is index 54; a slope of 0.01 puts the phase
  // 0.54 below the weighted mean.
  const double centre = j / 2.0;
  constexpr int kChunk = 256;
  double y[2 * kChunk], x[2 * kChunk];
  for (int first = skipped; first < n; first += kChunk) {
    const int count = std::min(kChunk, n - first);
    fsp::fspSymbolStepComponents(mI, mQ, skipped, first, count, y, x);
    fsp::fspSymbolStepComponents(rI, rQ, skipped, first, count, y + kChunk, x + kChunk);
    fsp::fspAtan2Batch(y, x, y, count);
    fsp::fspAtan2Batch(y + kChunk, x + kChunk, y + kChunk, count);
    for (int c = 0; c < count; ++c) {
      const int k = first + c;
      const double measured = y[c], reference = y[kChunk + c];
      // Only the change of the difference is wrapped, so theta can grow past pi along the block.
      // Steps of 3.0 and -3.0 differ by 6.0, which moves theta by -0.283.
      theta = k == skipped ? measured - reference : theta + Wrapped(measured - reference);
      const double w = mI[k] * mI[k] + mQ[k] * mQ[k];
      const double offset = (k - skipped) - centre;
      sumW += w;
      sumWTheta += w * theta;
      sumWXX += w * offset * offset;
      sumWXTheta += w * offset * theta;
    }
  }
  *slope = m_maximumFrequencyError > 0.0 && sumWXX > 0.0 ? sumWXTheta / sumWXX : 0.0;
  *phase = (sumW > 0.0 ? sumWTheta / sumW : 0.0) - *slope * (centre + skipped);
  const double error = fsp::fspRotatedSquaredError(mI, mQ, rI, rQ, n, *phase, *slope);
  return error / n;
}

// Overwrites rI and rQ with the rescaled reference; mI and mQ stay as they are.
GPDemodEngine::SymbolFitResult GPDemodEngine::IterateFit(const double* mI, const double* mQ,
                                                         double* rI, double* rQ, int n,
                                                         double threshold) {
  SymbolFitResult fit;
  fit.error = FitPhaseAndFrequency(mI, mQ, rI, rQ, n, &fit.phase, &fit.frequency);
  double* work = m_arena.AllocateDoubles(2LL * std::max(n, 1));
  // Without work space the first phase and frequency fit is still returned, with no origin
  // estimated.
  if (work == nullptr) return fit;
  double* aI = work;
  double* aQ = work + std::max(n, 1);
  for (int iteration = 0; iteration < kFitIterations; ++iteration) {
    // Each pass rotates the untouched measured symbols by the total so far, so the steps found
    // below add up in fit.
    RotateByRamp(mI, mQ, fit.phase, fit.frequency, n, aI, aQ);
    // The origin is measured after the rotation, so it holds only for symbols turned by the same
    // phase and frequency.
    fsp::meanOffsetIQ(aI, aQ, rI, rQ, n, &fit.originI, &fit.originQ);
    fsp::subtractOffsetIQ(aI, aQ, fit.originI, fit.originQ, n);
    ScaleToAmplitude(aI, aQ, rI, rQ, RmsAmplitude(rI, rQ, n), n, rI, rQ);
    if (fit.originI * fit.originI + fit.originQ * fit.originQ < threshold) break;
    double phaseStep = 0.0, frequencyStep = 0.0;
    const double error = FitPhaseAndFrequency(aI, aQ, rI, rQ, n, &phaseStep, &frequencyStep);
    // A step that does not lower the error is dropped, which leaves the origin paired with the
    // phase it was measured at.
    if (error >= fit.error) break;
    fit.error = error;
    fit.phase += phaseStep;
    fit.frequency += frequencyStep;
  }
  m_arena.Release(1);
  return fit;
}

// Rotation comes before the origin is subtracted, the order in which IterateFit measured them.
// referenceRms is the RMS before any rescaling; 0 gives a gain of 0.
double GPDemodEngine::ApplyFit(DemodState& state, const SymbolFitResult& fit, int n,
                               double referenceRms) {
  state.phase = fit.phase;
  state.frequency = fit.frequency;
  state.originI = fit.originI;
  state.originQ = fit.originQ;
  RotateByRamp(state.measuredI, state.measuredQ, fit.phase, fit.frequency, n, state.measuredI,
               state.measuredQ);
  fsp::subtractOffsetIQ(state.measuredI, state.measuredQ, fit.originI, fit.originQ, n);
  return referenceRms > 0.0 ? RmsAmplitude(state.measuredI, state.measuredQ, n) / referenceRms : 0.0;
}

double GPDemodEngine::FitSymbols(DemodState& state) {
  const int n = std::clamp(state.symbolCount, 0, kDemodInputLimit);
  const double referenceRms = RmsAmplitude(state.referenceI, state.referenceQ, n);
  const double rms = ScaleToAmplitude(state.measuredI, state.measuredQ, state.referenceI,
                                      state.referenceQ, referenceRms, n, state.referenceI,
                                      state.referenceQ);
  // The threshold is a power, hence the squared RMS: an RMS of 0.5 gives 2.5e-11.
  const SymbolFitResult fit = IterateFit(state.measuredI, state.measuredQ, state.referenceI,
                                         state.referenceQ, n, rms * rms * kOriginFloor);
  return ApplyFit(state, fit, n, referenceRms);
}

double GPDemodEngine::FitSymbolsWithTiming(float* timingCorrection, DemodState& state, double* i,
                                           double* q, int n, float fractionalTiming) {
  const int count = std::clamp(state.symbolCount, 0, kDemodInputLimit);
  const double referenceRms = RmsAmplitude(state.referenceI, state.referenceQ, count);
  if (count <= 0 || referenceRms == 0.0)
    throw SorrelException{SORREL_SIGNAL_LEVEL_TOO_LOW, SorrelErrorMessage(SORREL_SIGNAL_LEVEL_TOO_LOW),
                          "SorrelCore/src/analysis/gpdemod/GPDemod", 4499};
  // Symbols resampled at a timing offset, the reference scaled to them.
  VecCplx32 signal;
  signal.Import(i, q, n);
  // Each call overwrites the measured symbols and rescales the reference from its current RMS, so
  // repeated calls do not compound the scale.
  auto sampleAt = [&](double offset) {
    SampleSymbolsDelayed(state, signal, offset + fractionalTiming);
    return ScaleToAmplitude(state.measuredI, state.measuredQ, state.referenceI, state.referenceQ,
                            RmsAmplitude(state.referenceI, state.referenceQ, count), count,
                            state.referenceI, state.referenceQ);
  };
  double best = kNoFit, bestOffset = 0.0, step = 0.5;
  for (int round = 0; round < 3; ++round) {
    // The steps are 1/16, 1/128 and 1/1024.
    step /= 8.0;
    const double centre = bestOffset;
    // Seven steps each way stop one short of the neighbouring points of the round before, which
    // were already tried. The offsets reach at most 7 * (1/16 + 1/128 + 1/1024), about 0.499.
    for (int k = -7; k <= 7; ++k) {
      const double offset = centre + k * step;
      const double rms = sampleAt(offset);
      const SymbolFitResult fit = IterateFit(state.measuredI, state.measuredQ, state.referenceI,
                                             state.referenceQ, count, rms * rms * kOriginFloor);
      // The winner's values are kept in state, since later candidates replace fit; on a tie the
      // earlier offset stays.
      if (fit.error < best) {
        best = fit.error;
        bestOffset = offset;
        state.phase = fit.phase;
        state.frequency = fit.frequency;
        state.originI = fit.originI;
        state.originQ = fit.originQ;
      }
      CheckAbort();
    }
  }
  *timingCorrection = static_cast<float>(bestOffset);
  // The arrays still hold the last candidate tried, so the best offset is sampled again before its
  // fit is applied.
  sampleAt(bestOffset);
  SymbolFitResult fit;
  fit.phase = state.phase;
  fit.frequency = state.frequency;
  fit.originI = state.originI;
  fit.originQ = state.originQ;
  const double gain = ApplyFit(state, fit, count, referenceRms);
  // ApplyFit changed the level of the measured symbols, so the reference is matched to them once
  // more.
  ScaleToAmplitude(state.measuredI, state.measuredQ, state.referenceI, state.referenceQ,
                   RmsAmplitude(state.referenceI, state.referenceQ, count), count, state.referenceI,
                   state.referenceQ);
  return gain;
}

}  // namespace Sorrel
