// The MSK-family reference: symbol decisions from the direction of the
// phase rotation, and the ideal continuous-phase waveform they make with a
// Gaussian-smoothed frequency pulse.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "DemodConstants.h"
#include "GPDemodEngine.h"
#include "fsp/iq_routines.h"
#include "sorrel/MathUtils.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

namespace {

// Beyond this many σT from its centre the phase pulse is taken as finished.
constexpr double kPulseReach = 10.0;
// Modulation index of the MSK family.
constexpr double kMskIndex = 0.5;
// Output samples whose pulses are evaluated in one vector call.
constexpr int kPulseBatch = 4096;

}  // namespace

void GPDemodEngine::GaussianPhasePulse(float* out, const double* times, int n, double T,
                                       double sigma) {
  if (n <= 0) return;
  if (!(sigma > 0.0)) {
    // Without smoothing: the plain MSK phase pulse, linear over one symbol.
    for (int k = 0; k < n; ++k) out[k] = static_cast<float>(std::clamp(times[k] / T + 0.5, 0.0, 1.0));
    return;
  }
  const double reach = kPulseReach * sigma * T;
  const double s = sigma * T * std::numbers::sqrt2;
  const double spread = 2.0 * sigma * sigma * T * T;
  // erf(a/s) and erf(b/s), exp(-b²/(2σ²T²)) and exp(-a²/(2σ²T²)), the a
  // values first.
  VecReal64 erfArgs(2 * n), expArgs(2 * n), erfs(2 * n), exps(2 * n);
  for (int k = 0; k < n; ++k) {
    const double a = times[k] - T / 2.0, b = times[k] + T / 2.0;
    erfArgs[k] = a / s;
    erfArgs[n + k] = b / s;
    expArgs[k] = -b * b / spread;
    expArgs[n + k] = -a * a / spread;
  }
  MathUtils::Erf(erfs, erfArgs);
  MathUtils::Exp(exps, expArgs);
  const double weight = sigma / std::sqrt(2.0 * kPi);
  for (int k = 0; k < n; ++k) {
    const double t = times[k];
    double value;
    if (t <= -reach) {
      value = 0.0;
    } else if (t >= reach) {
      value = 1.0;
    } else {
      const double ea = erfs[k], eb = erfs[n + k];
      value = (1.0 + ea) / 2.0 + (eb - ea) * (t / T + 0.5) / 2.0 + weight * (exps[k] - exps[n + k]);
    }
    out[k] = static_cast<float>(value);
  }
}

double GPDemodEngine::PulseSigma(double bt) {
  return bt > 0.0 ? std::sqrt(std::log(2.0)) / (2.0 * kPi * bt) : 0.0;
}

void GPDemodEngine::AccumulatePhase(double* out, const double* decisions, const double* decisionTimes,
                                    int decisionCount, double T, double bt, double h,
                                    const double* outputTimes, int outputCount) {
  const double sigma = PulseSigma(bt);
  // Pulses further than reach behind an output time have ended (q = 1);
  // those further ahead have not begun (q = 0). Decision times ascend.
  const double reach = std::max(kPulseReach * sigma, 0.5) * T;
  std::vector<double> offsets;
  std::vector<int> owners;
  std::vector<size_t> firstPair(kPulseBatch + 1);
  std::vector<float> pulses;
  int ended = 0;
  double endedSum = 0.0;
  for (int from = 0; from < outputCount; from += kPulseBatch) {
    const int to = std::min(from + kPulseBatch, outputCount);
    offsets.clear();
    owners.clear();
    for (int k = from; k < to; ++k) {
      const double u = outputTimes[k];
      while (ended < decisionCount && decisionTimes[ended] <= u - reach) endedSum += decisions[ended++];
      out[k] = endedSum;
      firstPair[k - from] = offsets.size();
      for (int d = ended; d < decisionCount && decisionTimes[d] < u + reach; ++d) {
        offsets.push_back(u - decisionTimes[d]);
        owners.push_back(d);
      }
    }
    firstPair[to - from] = offsets.size();
    pulses.resize(offsets.size());
    GaussianPhasePulse(pulses.data(), offsets.data(), static_cast<int>(offsets.size()), T, sigma);
    for (int k = from; k < to; ++k) {
      double sum = out[k];
      for (size_t p = firstPair[k - from]; p < firstPair[k - from + 1]; ++p)
        sum += decisions[owners[p]] * static_cast<double>(pulses[p]);
      out[k] = kPi * h * sum;
    }
  }
}

void GPDemodEngine::CorrelateWithReference(double* re, double* im, const double* mI, const double* mQ,
                                           const double* rI, const double* rQ, int n) {
  double sumRe = 0.0, sumIm = 0.0;
  for (int k = 0; k < n; ++k) {
    sumRe += mI[k] * rI[k] + mQ[k] * rQ[k];
    sumIm += mQ[k] * rI[k] - mI[k] * rQ[k];
  }
  *re = sumRe;
  *im = sumIm;
}

double GPDemodEngine::SafeAtan2(double y, double x) { return fsp::atan2Guarded(y, x); }

int GPDemodEngine::SynthesizeCpmReference(const CpmReferenceRequest& r, double* symbolI,
                                          double* symbolQ, double* refI, double* refQ) {
  const double tau = r.symbolPeriod / r.workingSamplesPerSymbol;
  const int decimation = std::max(r.workingSamplesPerSymbol / std::max(r.outputSamplesPerSymbol, 1), 1);
  const int outputs = std::max(r.sampleCount / decimation, 0);
  const int timing = static_cast<int>(r.timing);
  std::vector<double> decisionTimes(std::max(r.decisionCount, 0)), outputTimes(outputs), phase(outputs);
  for (int k = 0; k < r.decisionCount; ++k) decisionTimes[k] = r.start * tau + k * r.symbolPeriod;
  const double firstOutput = (timing % decimation) * tau;
  for (int k = 0; k < outputs; ++k) outputTimes[k] = firstOutput + static_cast<double>(k) * decimation * tau;
  AccumulatePhase(phase.data(), r.decisions, decisionTimes.data(), r.decisionCount, r.symbolPeriod, r.bt,
                  kMskIndex, outputTimes.data(), outputs);
  for (int k = 0; k < outputs; ++k) {
    refI[k] = r.amplitude * std::cos(phase[k]);
    refQ[k] = r.amplitude * std::sin(phase[k]);
  }
  // The symbol values: every symbol's output sample from the first symbol
  // instant on.
  const int first = (timing - timing % decimation) / decimation;
  const int stride = std::max(r.outputSamplesPerSymbol, 1);
  int count = 0;
  for (int k = first; k < outputs && count < r.symbolCount; k += stride, ++count) {
    symbolI[count] = refI[k];
    symbolQ[count] = refQ[k];
  }
  for (int k = count; k < r.symbolCount; ++k) symbolI[k] = symbolQ[k] = 0.0;
  return outputs;
}

int GPDemodEngine::MskReference(DemodState& state, double* refI, double* refQ) {
  constexpr int kStride = kDemodWorkingResolution;
  const int pad = static_cast<int>(256.0 / state.samplesPerSymbol);
  // Decision instants half a symbol ahead of the symbol instants, from the
  // first one at or after the burst start.
  double c = state.timing - kStride / 2.0;
  c -= kStride * std::floor((c - state.burstStart) / kStride);
  const int f = std::clamp(static_cast<int>((state.burstEnd - c) / kStride), 0, kDemodInputLimit);
  std::vector<double> xI(std::max(f, 1)), xQ(std::max(f, 1));
  const int sampled = DecimateComplex(xI.data(), xQ.data(), m_signalI, m_signalQ, state.sampleCount, kStride, c, f);
  // The pad zeros, then the direction of the rotation over each symbol.
  std::vector<double> decisions(pad + std::max(sampled - 1, 0), 0.0);
  for (int k = 0; k + 1 < sampled; ++k) {
    const double turn = xQ[k + 1] * xI[k] - xI[k + 1] * xQ[k];  // Im(x[k+1] conj x[k])
    decisions[pad + k] = turn >= 0.0 ? 1.0 : -1.0;
  }
  CpmReferenceRequest request;
  request.workingSamplesPerSymbol = kStride;
  request.outputSamplesPerSymbol = outputSamplesPerSymbol;
  request.sampleCount = state.sampleCount;
  request.symbolPeriod = state.symbolPeriod;
  request.decisions = decisions.data();
  request.decisionCount = static_cast<int>(decisions.size());
  request.timing = state.timing;
  request.start = static_cast<int>(c + kStride / 2.0) - pad * kStride;
  request.amplitude = state.amplitude;
  request.bt = m_referenceParameter;
  request.symbolCount = std::clamp(state.symbolCount, 0, kDemodInputLimit);
  SynthesizeCpmReference(request, state.referenceI, state.referenceQ, refI, refQ);

  double re = 0.0, im = 0.0;
  CorrelateWithReference(&re, &im, state.measuredI, state.measuredQ, state.referenceI, state.referenceQ,
                         request.symbolCount);
  state.phase = SafeAtan2(im, re);
  state.frequency = 0.0;
  return state.symbolCount;
}

}  // namespace Sorrel
