// Coarse and fine carrier frequency correction.

#include "rfid_carrier.h"

#include <cfloat>
#include <cmath>
#include <numbers>

#include "conditioning/fft_ipp.h"
#include "fsp/iq_routines.h"
#include "rfid_primitives.h"

namespace fsp::rfid {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

double Fold(double p) {
  if (p <= -kPi) return p + kTwoPi;
  if (p > kPi) return p - kTwoPi;
  return p;
}

double Power(const double* re, const double* im, int32_t k) { return re[k] * re[k] + im[k] * im[k]; }

struct CoarseWork {
  double i[kMaxSamples];
  double q[kMaxSamples];
  double magnitude[kMaxSamples];
};

CoarseWork& Work() {
  static CoarseWork work;
  return work;
}

}  // namespace

int32_t rfidStrongestBin(int32_t n, const double* re, const double* im) {
  int32_t best = 0;
  double largest = n > 0 ? Power(re, im, 0) : 0.0;
  for (int32_t k = 1; k < n; ++k) {
    const double p = Power(re, im, k);
    if (p > largest) {
      largest = p;
      best = k;
    }
  }
  return best;
}

int32_t rfidStrongestBand(int32_t n, int32_t w, const double* re, const double* im) {
  if (n < 1) return 0;
  auto wrap = [n](int64_t k) { return static_cast<int32_t>(((k % n) + n) % n); };
  double sum = 0.0;
  for (int64_t k = -int64_t{w} - 1; k <= w; ++k) sum += Power(re, im, wrap(k));
  double best = sum;
  int32_t bestIndex = 0;
  for (int32_t d = 0; d < n; ++d) {
    // The window of index d covers d - w .. d + w + 1: the bin d - w - 1
    // leaves, the bin d + w + 1 enters.
    sum += Power(re, im, wrap(int64_t{d} + w + 1)) - Power(re, im, wrap(int64_t{d} - w - 1));
    if (sum > best) {
      best = sum;
      bestIndex = d;
    }
  }
  return bestIndex;
}

int32_t rfidEstimateCoarseFrequency(const RfidSettings& s, const double* i, const double* q, double* workI,
                                    double* workQ, int32_t n, double samplesPerSymbol, double* frequency) {
  *frequency = 0.0;
  const int32_t quarter = n / 4;
  const int32_t h = quarter / 2;
  int32_t j = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (h < k && k < n - h) {
      workI[k] = i[k];
      workQ[k] = q[k];
    } else {
      const double g = quarter > 0 ? 0.5 - 0.5 * std::cos(kTwoPi * j / quarter) : 1.0;
      ++j;
      workI[k] = i[k] * g;
      workQ[k] = q[k] * g;
    }
  }
  if (fspFftIppInPlace(n, workI, workQ) != 0) return -1;
  int32_t p = 0;
  if (s.modulation == kModSsbAsk && samplesPerSymbol > 0.0) {
    p = rfidStrongestBand(n, static_cast<int32_t>(std::ceil(n / samplesPerSymbol)), workI, workQ);
  } else {
    p = rfidStrongestBin(n, workI, workQ);
  }
  *frequency = p <= n / 2 - 1 ? -p * kTwoPi / n : (n - p) * kTwoPi / n;
  return 0;
}

int32_t rfidCorrectCoarseFrequency(const RfidSettings& s, int32_t n, double* i, double* q, RfidBurstResult& burst) {
  if (s.maximumFrequencyError == 0.0) return 0;
  const int32_t size = floorPowerOfTwo(n > kMaxSamples ? kMaxSamples : n);
  if (size < 2) return -1;
  double f = 0.0;
  CoarseWork& work = Work();
  if (rfidEstimateCoarseFrequency(s, i, q, work.i, work.q, size, burst.samplesPerSymbol, &f) != 0) return -1;
  rfidRotateIQ(n, i, q, nullptr, nullptr, f, 0.0);
  burst.phaseStep = f;
  return 0;
}

int32_t rfidPhaseStepsAboveLevel(int32_t m, const double* magnitude, double level, const double* i, const double* q,
                                 double* steps) {
  double previous = 0.0;
  int32_t previousIndex = -1;
  int32_t count = 0;
  for (int32_t k = 0; k < m; ++k) {
    if (!(magnitude[k] > level)) continue;
    const double p = Fold(safeAtan2(q[k], i[k]));
    const int32_t symbols = previousIndex < 0 ? 1 : k - previousIndex;
    steps[count++] = Fold(p - previous) / symbols;
    previous = p;
    previousIndex = k;
  }
  return count;
}

void rfidFoldPhaseByPi(int32_t m, double* phase) {
  double previous = 0.0;
  for (int32_t k = 0; k < m; ++k) {
    const double x = phase[k];
    const double d = x - previous;
    const double r = std::floor(d / kPi + 0.5);
    if (std::fabs(d) > kPi / 2.0) phase[k] = x - r * kPi;
    previous = phase[k];
  }
}

double rfidSearchFineFrequency(const RfidSettings& s, int32_t m, double depth, const double* symbolI,
                               const double* symbolQ, double* turnedI, double* turnedQ, double* track) {
  const bool ssb = s.modulation == kModSsbAsk;
  double* magnitude = Work().magnitude;
  double mean = 0.0;
  if (!ssb && m > 0) magnitudeMean(m, symbolI, symbolQ, magnitude, &mean);
  double best = 0.0;
  double bestVariance = DBL_MAX;
  double step = kPi / 64.0;
  double from = -kPi / 4.0;
  double to = kPi / 4.0;
  for (int32_t pass = 0; pass < 5; ++pass) {
    const double centre = best;
    if (pass > 0) {
      from = centre - step;
      to = centre + step;
      step /= 8.0;
    }
    const int32_t candidates = pass == 0 ? 32 : 16;
    for (int32_t c = 0; c < candidates; ++c) {
      const double f = from + c * step;
      if (!(f < to)) break;
      rotateIQ(symbolI, symbolQ, 0.0, f, m, turnedI, turnedQ);
      int32_t count = m;
      if (ssb) {
        unwrapPhase(m, turnedI, turnedQ, track);
        rfidFoldPhaseByPi(m, track);
      } else if (depth <= 50.0) {
        unwrapPhase(m, turnedI, turnedQ, track);
      } else {
        count = rfidPhaseStepsAboveLevel(m, magnitude, mean, turnedI, turnedQ, track);
      }
      // Fewer than two values give no variance: the candidate cannot win.
      if (count < 2) continue;
      double sum = 0.0;
      for (int32_t k = 1; k <= count - 2; ++k) sum += track[k];
      const double average = sum / (count - 1);
      double variance = 0.0;
      for (int32_t k = 1; k <= count - 2; ++k) variance += (average - track[k]) * (average - track[k]);
      variance /= count - 1;
      if (variance < bestVariance) {
        bestVariance = variance;
        best = f;
      }
    }
  }
  return best;
}

void rfidCorrectFineFrequency(const RfidSettings& s, int32_t n, double* i, double* q, int32_t m,
                              const double* symbolI, const double* symbolQ, double* turnedI, double* turnedQ,
                              double* track, RfidBurstResult& burst) {
  if (!(burst.samplesPerSymbol > 0.0)) return;
  const double f =
      rfidSearchFineFrequency(s, m, burst.modulationDepth, symbolI, symbolQ, turnedI, turnedQ, track) /
      burst.samplesPerSymbol;
  rfidRotateIQ(n, i, q, nullptr, nullptr, f, 0.0);
  burst.phaseStep += f;
}

}  // namespace fsp::rfid
