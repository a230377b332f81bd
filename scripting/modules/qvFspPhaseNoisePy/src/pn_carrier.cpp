// The carrier measurement of one zone (frequency error, de-rotation,
// spectrum, carrier power), and the frequency deviation and settling points
// of a settling signal.

#include <algorithm>
#include <cmath>
#include <vector>

#include "conditioning/carrier_steps.h"
#include "conditioning/fft_window.h"
#include "pn_engine.h"

namespace phase_noise {

using namespace fsp;


namespace {

// The module's FFT window: fixed, no method selects another.
constexpr int32_t kWindowCode = kFftWindowBlackmanHarris4b;
constexpr double kWindowParameter = 0.2;
FspWindowCache windowCache(kPnLargestSpectrum);

// Work buffers, grown to the largest call so far.
std::vector<double> copyI, copyQ;  // filtered copies, then the kept block
std::vector<double> phase;
std::vector<double> window, blockRe, blockIm;

double SamplingInterval() { return fspSamplingInterval(); }

void Grow(std::vector<double>& buffer, int32_t n) {
  if (buffer.size() < size_t(n)) buffer.resize(size_t(n));
}

// The carrier's phase step per sample: estimated from the carrier-filtered
// copies (and stored as the frequency error), or taken from the error given.
double CarrierStep(const double* i, const double* q, int32_t nIQ, double carrierBW, bool estimate,
                   double* carrierFreqError) {
  const double ts = SamplingInterval();
  if (!estimate) return 2 * M_PI * ts * *carrierFreqError;
  Grow(copyI, nIQ);
  Grow(copyQ, nIQ);
  std::copy(i, i + nIQ, copyI.begin());
  std::copy(q, q + nIQ, copyQ.begin());
  // Without a usable Ts or bandwidth the last filter built stays in use.
  pnUpdateCarrierFilter(2 * carrierBW);
  fspOverlapProcessInPlace(copyI.data(), copyQ.data(), kFspWriteBack, pnCarrierFilter(), nIQ);
  const double step = pnPhaseSlope(copyI.data() + kPnBlockStart, copyQ.data() + kPnBlockStart,
                                   nIQ - 2 * kPnBlockStart);
  *carrierFreqError = step / (2 * M_PI * ts);
  return step;
}

}  // namespace

int32_t pnSpectrum(const double* i, const double* q, double* w, int32_t nW, double* enbw) {
  int32_t N = kPnSmallestSpectrum;
  while (N < nW && N <= kPnLargestSpectrum) N *= 2;
  if (N > kPnLargestSpectrum) return kPnFailed;
  Grow(window, N);
  Grow(blockRe, N);
  Grow(blockIm, N);
  double mean = 0.0, bandwidth = 0.0;
  if (windowCache.Build(kWindowCode, kWindowParameter, window.data(), N, N, &mean, &bandwidth) != 0) return kPnFailed;
  for (int32_t k = 0; k < N; ++k) {
    // Normalised to the coherent gain: a bin-centred tone keeps its power.
    const double scale = window[k] / mean;
    blockRe[k] = i[k] * scale;
    blockIm[k] = q[k] * scale;
  }
  if (fspTransformInPlace(N, blockRe.data(), blockIm.data()) != 0) return kPnFailed;
  for (int32_t k = 0; k < N; ++k) w[k] = (blockRe[k] * blockRe[k] + blockIm[k] * blockIm[k]) / 100.0;
  *enbw = bandwidth;
  return N;
}

double pnCarrierPower(const double* w, double bandwidth, double enbw, int32_t n) {
  const double f = n * SamplingInterval() * bandwidth / 2;
  if (std::floor(f) + 1 > kPnLargestWeights) return -1.0;
  const double sum = fspChannelPowerSum(w, n, f);
  return sum < 0 ? -1.0 : sum / enbw;
}

double pnPhaseSlope(const double* i, const double* q, int32_t n) {
  if (n < 2) return 0.0;
  Grow(phase, n);
  for (int32_t k = 0; k < n; ++k) phase[k] = std::atan2(q[k], i[k]);
  fspUnwrapPhase(phase.data(), n);
  return fspPhaseSlope(phase.data(), n);
}

void pnDerotate(double* i, double* q, int32_t n, double step) {
  for (int32_t k = 0; k < n; ++k) {
    const double c = std::cos(k * step), s = std::sin(k * step);
    const double re = i[k] * c + q[k] * s;
    q[k] = q[k] * c - i[k] * s;
    i[k] = re;
  }
}

int32_t pnMeasureCarrier(double* i, double* q, double* w, int32_t nIQ, int32_t nW, int32_t flags, double carrierBW,
                         double* carrierFreqError, double* carrierPower, double* nbw, double span) {
  const bool estimate = (flags & kPnEstimateError) != 0;
  const bool keepDerotated = (flags & kPnKeepDerotated) != 0;
  const bool measurePower = (flags & kPnMeasurePower) != 0;
  fspOverlapProcessInPlace(i, q, kFspApplyCorrection | kFspWriteBack | (estimate ? kFspCarrierSearch : 0), nullptr,
                           nIQ);
  const double step = CarrierStep(i, q, nIQ, carrierBW, estimate, carrierFreqError);

  double* blockI = i + kPnBlockStart;
  double* blockQ = q + kPnBlockStart;
  const bool keepCopy = measurePower && !keepDerotated;
  if (keepDerotated || measurePower) {
    if (keepCopy) {
      Grow(copyI, nW);
      Grow(copyQ, nW);
      std::copy(blockI, blockI + nW, copyI.begin());
      std::copy(blockQ, blockQ + nW, copyQ.begin());
    }
    pnDerotate(blockI, blockQ, nW, step);
  }
  double enbw = 0.0;
  if (pnSpectrum(blockI, blockQ, w, nW, &enbw) < 0) return kPnFailed;

  if (measurePower) {
    *carrierPower = pnCarrierPower(w, carrierBW, enbw, nW);
    // The spectrum handed back is the one as measured, not de-rotated.
    if (keepCopy && pnSpectrum(copyI.data(), copyQ.data(), w, nW, &enbw) < 0) return kPnFailed;
    if (carrierBW > span - 2 * std::fabs(*carrierFreqError)) return kPnBandwidthTooWide;
    if (*carrierPower < 0) return kPnNegativePower;
  }
  *nbw = enbw / (nW * SamplingInterval());
  return 0;
}

int32_t pnFreqDeviation(double* i, double* q, double* fd, int32_t n, int32_t smoothing) {
  fspOverlapProcessInPlace(i, q, kFspApplyCorrection | kFspWriteBack, nullptr, n);
  const int32_t phases = n - 2 * kPnBlockStart;
  for (int32_t k = 0; k < phases; ++k) fd[k] = std::atan2(q[kPnBlockStart + k], i[kPnBlockStart + k]);
  fspUnwrapPhase(fd, std::max(phases, 0));
  const double perHz = 1.0 / (2 * M_PI * SamplingInterval());
  for (int32_t k = 0; k + 1 < phases; ++k) fd[k] = (fd[k + 1] - fd[k]) * perHz;
  if (smoothing <= 1) return phases - 1;

  // Forward moving mean in place: fd[k] is no longer read once it is replaced.
  const int32_t count = phases - smoothing;
  double sum = 0.0;
  for (int32_t k = 0; k < smoothing - 1 && k < phases - 1; ++k) sum += fd[k];
  for (int32_t k = 0; k < count; ++k) {
    sum += fd[k + smoothing - 1];
    const double first = fd[k];
    fd[k] = sum / smoothing;
    sum -= first;
  }
  return count;
}

int32_t pnSettlingTime(const double* fd, int32_t n, double band, double* freq1, double* freq2, int32_t* pos1,
                       int32_t* pos2) {
  if (n < 2 * kPnSettlingAverage) return kPnTooFewValues;
  double before = 0.0, after = 0.0;
  for (int32_t k = 0; k < kPnSettlingAverage; ++k) {
    before += fd[k];
    after += fd[n - kPnSettlingAverage + k];
  }
  *freq1 = before / kPnSettlingAverage;
  *freq2 = after / kPnSettlingAverage;
  const auto outside = [band](double value, double centre) {
    return value < centre - band || value > centre + band;
  };
  *pos1 = -1;
  for (int32_t k = 1; k <= n - 2; ++k) {
    if (outside(fd[k], *freq1)) {
      *pos1 = k;
      break;
    }
  }
  *pos2 = -1;
  for (int32_t k = n - 2; k >= std::max(*pos1 - 1, 0); --k) {
    if (outside(fd[k], *freq2)) {
      *pos2 = k;
      break;
    }
  }
  return 0;
}

}  // namespace phase_noise
