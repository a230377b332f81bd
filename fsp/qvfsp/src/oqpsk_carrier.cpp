// Unlike the engine's OqpskEstimation.cpp: burst and carrier on the record at its own rate, with the side lines of half-sine chips (the engine: on its 8-samples-per-symbol block).
// The offset-QPSK analyzer's burst detection and carrier acquisition:
// smoothed power against a threshold, the spectrum band of most power for
// the coarse frequency, and the fourth-power line (with the side lines of
// half-sine shaped signals) for the fine frequency and the phase.

#include "oqpsk_carrier.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <numbers>

#include "fsp/band_search.h"
#include "conditioning/fft_radix2.h"
#include "fsp/iq_routines.h"

namespace fsp {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kMostSamples = 81920;
constexpr int32_t kLargestTransform = 32768;
constexpr double kSideLineWeight = 0.95;

// The analyzer's scratch, sized for the longest record.
struct OqpskScratch {
  double power[kMostSamples], smoothed[kMostSamples];
  double re[kLargestTransform], im[kLargestTransform];
  double lineI[kLargestTransform], lineQ[kLargestTransform];
  double spectrum[3][kLargestTransform];
  double workI[kMostSamples], workQ[kMostSamples];
};

OqpskScratch& Scratch() {
  static OqpskScratch scratch;
  return scratch;
}

double Power(const double* re, const double* im, int32_t k) { return re[k] * re[k] + im[k] * im[k]; }

int32_t Wrap(int32_t k, int32_t L) { return ((k % L) + L) % L; }

// The power spectrum (1/L scaled) of x e^{j 2 pi shift t / L} into out.
int32_t ShiftedSpectrum(const double* xI, const double* xQ, int32_t L, double shift, double* out) {
  OqpskScratch& work = Scratch();
  for (int32_t t = 0; t < L; ++t) {
    const double angle = 2.0 * kPi * shift * t / L;
    const std::complex<double> v = std::complex<double>(xI[t], xQ[t]) * std::polar(1.0, angle);
    work.re[t] = v.real();
    work.im[t] = v.imag();
  }
  if (fspFftSlotInPlace(L, work.re, work.im) != 0) return -1;
  for (int32_t k = 0; k < L; ++k) out[k] = Power(work.re, work.im, k);
  return 0;
}

// The mean of x[t] e^{-j 2 pi c t / L}.
std::complex<double> LineAt(const double* xI, const double* xQ, int32_t L, double c) {
  const std::complex<double> step = std::polar(1.0, -2.0 * kPi * c / L);
  std::complex<double> phasor = 1.0, sum = 0.0;
  for (int32_t t = 0; t < L; ++t) {
    // Re-anchored every 1024 samples against drift of the products.
    if ((t & 1023) == 0) phasor = std::polar(1.0, -2.0 * kPi * c * t / L);
    sum += std::complex<double>(xI[t], xQ[t]) * phasor;
    phasor *= step;
  }
  return sum / static_cast<double>(L);
}

}  // namespace

void rotateQuarterTurn(double* i, double* q, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const double re = i[k];
    i[k] = -q[k];
    q[k] = re;
  }
}

int32_t oqpskDetectBurst(const double* i, const double* q, int32_t n, double s, const OqpskBurstSettings& settings,
                         int32_t* first, int32_t* last, int32_t* detectionResult) {
  double factor = 0.1;
  if (settings.mode == 0) {
    *first = 0;
    *last = n - 1;
    *detectionResult = 0;
    return 0;
  }
  if (settings.mode == 1) {
    *detectionResult = 0;
    factor = settings.level * settings.level;
  }
  const int32_t L = static_cast<int32_t>(2.0 * s);
  if (n < 1 || n > kMostSamples || L < 1 || L > n) return -1;
  const int32_t H = L / 2;
  OqpskScratch& work = Scratch();
  double* p = work.power;
  double* smoothed = work.smoothed;
  powerIQ(n, i, q, p);

  // Means of L values, the window of k reaching from k - H + 1; the first H
  // take the first window's mean, the last ones repeat the last mean.
  double sum = 0.0;
  for (int32_t k = 0; k < L; ++k) sum += p[k];
  double mean = sum / L;
  double largest = mean;
  for (int32_t k = 0; k < H; ++k) smoothed[k] = mean;
  for (int32_t k = H; k <= n - L + H - 1; ++k) {
    sum += p[k - H + L] - p[k - H];
    mean = sum / L;
    smoothed[k] = mean;
    largest = std::max(largest, mean);
  }
  for (int32_t k = std::max(n - L + H, H); k < n; ++k) smoothed[k] = mean;
  const double threshold = largest * factor;

  bool found = false, inside = false;
  int32_t start = 0, end = 0;
  int32_t k = 0;
  while (k < n) {
    if (!inside) {
      if (smoothed[k] > threshold) {
        inside = true;
        start = k;
      }
      ++k;
      continue;
    }
    if (smoothed[k] < threshold) {
      inside = false;
      end = k;
      found = true;
      const bool searchOn =
          settings.mode == 1 ? start < settings.windowFirst : end < settings.windowFirst;
      if (!searchOn) break;
      k += L;
      continue;
    }
    ++k;
  }
  if (inside) {
    end = n - 1;
    found = true;
  }
  if (!found) return -1;
  if (settings.mode == 1 && (start <= settings.windowFirst || end >= settings.windowEnd)) {
    *detectionResult = 10;
    return 10;
  }
  *first = start;
  *last = end;
  return 0;
}

int32_t oqpskSpectrumPeakFrequency(const double* i, const double* q, int32_t L, double s, bool halfSine,
                                   double* frequency) {
  if (L < 2 || L > kLargestTransform) return -1;
  OqpskScratch& work = Scratch();
  // Raised-cosine taper over the first and last H + 1 samples.
  const int32_t S = L - 1, Lt = std::max(S / 4, 1), H = Lt / 2;
  int32_t m = 0;
  for (int32_t o = 0; o < L; ++o) {
    double w = 1.0;
    if (!(o > H && o < S - H)) w = 0.5 - 0.5 * std::cos(2.0 * kPi * m++ / Lt);
    work.re[o] = i[o] * w;
    work.im[o] = q[o] * w;
  }
  if (fspFftSlotInPlace(L, work.re, work.im) != 0) return -1;
  double* P = work.spectrum[0];
  for (int32_t k = 0; k < L; ++k) P[k] = Power(work.re, work.im, k);

  int32_t W = static_cast<int32_t>(std::ceil(L / s));
  if (!halfSine) W /= 2;
  W = std::min(W, (L - 1) / 2);
  // Windows of 2W + 1 bins from the one centred on bin 0, through L steps;
  // step s (window p = s + 1) counts as bin s.
  const int32_t p = fspSlideBand(P, L, -W, 2 * W + 1, L + 1, BandExtreme::Largest).position;
  const int32_t bin = p > 0 ? p - 1 : 0;
  const double unit = 2.0 * kPi * s / L;
  *frequency = bin <= L / 2 - 1 ? -bin * unit : (L - bin) * unit;
  return 0;
}

double oqpskResolveHalfTurn(const double* i, const double* q, int32_t L, double theta) {
  if (L < 3) return theta;
  const std::complex<double> turn = std::polar(1.0, -theta);
  double sums[2] = {0.0, 0.0};
  int32_t counts[2] = {0, 0};
  std::complex<double> before = std::complex<double>(i[0], q[0]) * turn;
  std::complex<double> current = std::complex<double>(i[1], q[1]) * turn;
  double previousStep = std::arg(current * std::conj(before));
  for (int32_t k = 2; k < L; ++k) {
    const std::complex<double> next = std::complex<double>(i[k], q[k]) * turn;
    const double step = std::arg(next * std::conj(current));
    const int32_t group = current.real() >= 0.0 ? 0 : 1;
    sums[group] += std::abs(previousStep + step);
    ++counts[group];
    previousStep = step;
    current = next;
  }
  if (counts[0] == 0 || counts[1] == 0) return theta;
  if (sums[1] / counts[1] < sums[0] / counts[0]) return theta < 0.0 ? theta + kPi : theta - kPi;
  return theta;
}

int32_t oqpskFourthPowerEstimate(const double* i, const double* q, int32_t L, double s, int32_t origin,
                                 double* frequency, double* phase, int32_t* lineFlag) {
  if (L < 8 || L > kLargestTransform) return -1;
  OqpskScratch& work = Scratch();
  double* wI = work.lineI;
  double* wQ = work.lineQ;
  for (int32_t t = 0; t < L; ++t) {
    const double magnitude = std::hypot(i[t], q[t]);
    if (magnitude == 0.0) {
      wI[t] = wQ[t] = 0.0;
      continue;
    }
    const std::complex<double> unit(i[t] / magnitude, q[t] / magnitude);
    const std::complex<double> w = unit * unit * unit * unit * magnitude;
    wI[t] = w.real();
    wQ[t] = w.imag();
  }

  const double D = 2.0 * L / s;
  const int32_t whole = static_cast<int32_t>(D);
  int32_t R = L / 8 - 1;
  if (whole < 2 * R) R = whole / 2;
  double* P0 = work.spectrum[0];
  double* below = work.spectrum[1];  // P(k - D) at index k
  double* above = work.spectrum[2];  // P(k + D) at index k
  if (ShiftedSpectrum(wI, wQ, L, 0.0, P0) != 0) return -1;
  const bool readBins = D == whole && D < 3.0 * L / 8.0;
  if (!readBins && (ShiftedSpectrum(wI, wQ, L, D, below) != 0 || ShiftedSpectrum(wI, wQ, L, -D, above) != 0))
    return -1;

  double peak = 0.0;
  int32_t k0 = 0;
  for (int32_t k = -R; k <= R; ++k) {
    const double centre = P0[Wrap(k, L)];
    const double side = readBins ? kSideLineWeight * (P0[Wrap(k - whole, L)] + P0[Wrap(k + whole, L)])
                                 : kSideLineWeight * (below[Wrap(k, L)] + above[Wrap(k, L)]);
    const double combined = std::max(centre, side);
    if (combined > peak) {
      peak = combined;
      k0 = k;
    }
  }

  double best = k0, record = -1.0;
  std::complex<double> a, b, e;
  for (const double step : {1.0 / 16.0, 1.0 / 256.0, 1.0 / 4096.0}) {
    const double centre = best;
    for (int32_t c = -15; c <= 15; ++c) {
      const double candidate = centre + c * step;
      const std::complex<double> ca = LineAt(wI, wQ, L, candidate);
      const std::complex<double> cb = LineAt(wI, wQ, L, candidate - D);
      const std::complex<double> ce = LineAt(wI, wQ, L, candidate + D);
      const double score = std::norm(ca) + std::norm(cb) + std::norm(ce);
      if (score > record) {
        record = score;
        best = candidate;
        a = ca;
        b = cb;
        e = ce;
      }
    }
  }
  *frequency = -2.0 * kPi * best * s / (4.0 * L);

  double p;
  if (std::norm(a) < kSideLineWeight * (std::norm(b) + std::norm(e))) {
    *lineFlag = 1;
    double* yI = work.re;
    double* yQ = work.im;
    derotateIQ(wI, wQ, 0.0, 2.0 * kPi * best / L, L, yI, yQ);
    p = oqpskResolveHalfTurn(yI, yQ, L, (std::arg(e) + std::arg(b)) / 2.0) / 4.0;
  } else {
    *lineFlag = 0;
    p = std::arg(a) / 4.0;
    p += p >= 0.0 ? -kPi / 4.0 : kPi / 4.0;
  }
  if (origin != 0) p += origin * *frequency / s;
  *phase = p;
  return 0;
}

int32_t oqpskCoarseCarrier(const double* i, const double* q, int32_t n, double s, int32_t b0, int32_t b1,
                           double maximumFrequencyError, bool halfSine, double* cI, double* cQ, double* frequency,
                           double* phase, int32_t* lineFlag) {
  if (b0 < 0 || b1 >= n || b1 < b0 || n > kMostSamples) return -1;
  const int32_t span = b1 - b0 + 1;
  int32_t L1 = 0, L2 = 0, start = 0, end = 0;
  clampWindow(span, b0, b1, 4096, 1, &L1, &start, &end);
  clampWindow(span, b0, b1, 16384, 3, &L2, &start, &end);
  double f1 = 0.0;
  if (maximumFrequencyError != 0.0 && oqpskSpectrumPeakFrequency(i + b0, q + b0, L1, s, halfSine, &f1) != 0)
    return -1;

  OqpskScratch& work = Scratch();
  rotateIQ(i + b0, q + b0, b0 * f1 / s, f1 / s, span, work.workI + b0, work.workQ + b0);
  double f2 = 0.0, p = 0.0;
  if (oqpskFourthPowerEstimate(work.workI + b0, work.workQ + b0, L2, s, b0, &f2, &p, lineFlag) != 0) return -1;
  if (maximumFrequencyError == 0.0) f2 = 0.0;
  std::fill(cI, cI + n, 0.0);
  std::fill(cQ, cQ + n, 0.0);
  rotateIQ(work.workI + b0, work.workQ + b0, b0 * f2 / s - p, f2 / s, span, cI + b0, cQ + b0);
  *frequency = f1 + f2;
  *phase = p;
  return 0;
}

double oqpskPhaseLineFit(const double* xI, const double* xQ, const double* rI, const double* rQ, int32_t n,
                         bool withSlope, double* intercept, double* slope) {
  if (n < 1) return DBL_MAX;
  double mean = 0.0;
  double* phi = Scratch().smoothed;
  if (n > kMostSamples) return DBL_MAX;
  for (int32_t k = 0; k < n; ++k) {
    const double re = xI[k] * rI[k] + xQ[k] * rQ[k];
    const double im = xQ[k] * rI[k] - xI[k] * rQ[k];
    if (re == 0.0 && im == 0.0) return DBL_MAX;
    phi[k] = std::atan2(im, re);
    mean += phi[k];
  }
  mean /= n;
  const double c = (n - 1) / 2.0;
  double b = 0.0;
  if (withSlope) {
    double num = 0.0, den = 0.0;
    for (int32_t k = 0; k < n; ++k) {
      num += (k - c) * (phi[k] - mean);
      den += (k - c) * (k - c);
    }
    b = den > 0.0 ? num / den : 0.0;
  }
  *intercept = mean - b * c;
  if (slope != nullptr) *slope = b;
  double residual = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double r = phi[k] - mean - b * (k - c);
    residual += r * r;
  }
  return residual / n;
}

}  // namespace fsp
