// The spectrum, channel power, occupied and emission bandwidth and the phase
// results of a pulse's on period.

#include <cmath>

#include "conditioning/carrier_steps.h"
#include "conditioning/fft_radix2.h"
#include "pulse_engine.h"
#include "pulse_settings.h"

namespace pulse_meas {

using namespace fsp;

namespace {

// Work storage of the transform and of the centred span (at most N + 1 bins).
double window[kPulseMaxSpectrumLength];
double blockRe[kPulseMaxSpectrumLength];
double blockIm[kPulseMaxSpectrumLength];
// The extra element is needed at 1025 display bins, where the span length N is made odd and
// becomes N + 1.
double centred[kPulseMaxSpectrumLength + 1];
// The phase of an on period.
double phase[kPulseMaxSamples];

constexpr int32_t kLargestDisplayBins = 1025;

// Hz per bin of a spectrum of N bins.
double BinWidth(int32_t N) { return 1.0 / (N * pulseSnapshot().samplingInterval); }

void MarkNoBandwidth(double* left, double* right) {
  *left = 1.0;
  *right = -1.0;
}

// The bin positions inside which (1 - obwRatio) / 2 of the total lies on
// either side, by linear interpolation inside the edge bins.
void OccupiedEdges(const double* C, int32_t L, double total, double ratio, double* xLeft, double* xRight,
                   bool* found) {
  // The power to leave out on each side. A ratio of 1 or more, or a total of zero, leaves no
  // positive share, and the edges are not found.
  const double g = (1.0 - ratio) * total / 2;
  *found = g > 0;
  if (!*found) return;
  int32_t j = 0;
  // Bins are added until the sum exceeds g; the excess, as a fraction of the last bin, moves the
  // edge outward. For C = {1, 2, 4, 2, 1} and ratio 0.6, g is 2, the sum reaches 3 at j = 1, and
  // xLeft = 1 - 1/2 = 0.5; the right side gives 3.5.
  double cum = C[0];
  while (cum <= g && j < L - 1) cum += C[++j];
  *xLeft = C[j] > 0 ? j - (cum - g) / C[j] : j;
  int32_t k = L - 1;
  cum = C[L - 1];
  while (cum <= g && k > 0) cum += C[--k];
  *xRight = C[k] > 0 ? k + (cum - g) / C[k] : k;
}

// The positions where the span falls to level on either side of the peak.
void EmissionEdges(const double* C, int32_t L, int32_t p, double level, double* xLeft, double* xRight) {
  // The walk stops at the first bin not above level, so its inner neighbour is above it and the
  // divisor is not zero. With 1 at k, 3 at k + 1 and level 2, the edge is k + 0.5.
  int32_t k = p;
  while (k >= 0 && C[k] > level) --k;
  if (k < 0) {
    *xLeft = 0;
  } else {
    *xLeft = C[k] == level ? k : k + (level - C[k]) / (C[k + 1] - C[k]);
  }
  k = p;
  while (k < L && C[k] > level) ++k;
  // No crossing before the end of the span: the edge is held at the last bin.
  if (k == L) {
    *xRight = L - 1;
  } else {
    *xRight = C[k] == level ? k : k - (level - C[k]) / (C[k - 1] - C[k]);
  }
}

}  // namespace

int32_t pulseSpectrumSize(int32_t onStart, int32_t onEnd) {
  const int64_t n = int64_t(onEnd) - onStart + 1;
  if (onStart < 0 || n < kPulseMinSpectrumLength || n > kPulseMaxSpectrumLength) return -1;
  // A length of 100 gives 128. The largest accepted length is itself a power of two, so N never
  // outgrows the work arrays.
  int32_t N = kPulseSmallestTransform;
  while (N < n) N *= 2;
  return N;
}

int32_t pulseSpectrum(int32_t onStart, int32_t onEnd, const double* i, const double* q, double* spectrum,
                      double* enbw) {
  const int32_t N = pulseSpectrumSize(onStart, onEnd);
  if (N < 0) return -1;
  const int32_t n = onEnd - onStart + 1;
  double mean = 0.0, bandwidth = 0.0;
  if (fspWindowBuild(window, N, n, &mean, &bandwidth) != 0) return -1;
  for (int32_t k = 0; k < N; ++k) {
    // Normalised to the coherent gain: a bin-centred tone keeps its power.
    const double scale = window[k] / mean;
    blockRe[k] = k < n ? i[onStart + k] * scale : 0.0;
    blockIm[k] = k < n ? q[onStart + k] * scale : 0.0;
  }
  if (fspFftRadix2(N, blockRe, blockIm) != 0) return -1;
  // Both outputs are written only after the last step that can fail, which keeps the caller's
  // values intact on -1.
  for (int32_t k = 0; k < N; ++k) spectrum[k] = (blockRe[k] * blockRe[k] + blockIm[k] * blockIm[k]) / 100.0;
  *enbw = bandwidth;
  return N;
}

void pulseChannelPower(PulseRecord* r, const double* spectrum, int32_t N, double enbw) {
  // Half the channel bandwidth in bins: with N = 1024, Ts = 1 us and 100 kHz, f is 51.2.
  const double f = N * pulseSnapshot().samplingInterval * pulseMeasParams().channelBandwidth / 2;
  const double sum = fspChannelPowerSum(spectrum, N, f);
  // The window spreads a tone over several bins, so the plain sum counts its power enbw times; the
  // division undoes this.
  r->chanPower = sum < 0 ? -1.0 : sum / enbw;
}

void pulseOccupiedBandwidth(PulseRecord* r, const double* spectrum, int32_t N) {
  const int32_t bins = pulseSnapshot().bins;
  // Marked first, so that the early return and each search without a result leave valid marks
  // behind.
  MarkNoBandwidth(&r->obwLeft, &r->obwRight);
  MarkNoBandwidth(&r->ebwLeft, &r->ebwRight);
  if (bins < 1 || bins > kLargestDisplayBins) {
    r->spanPoints = 0;
    return;
  }
  // Setting the lowest bit makes L odd, which puts the zero-frequency bin exactly at index h. For
  // 513 display bins and N = 256, 128 becomes 129 and h is 64.
  const int32_t L = int32_t((int64_t(bins) - 1) * N / 1024) | 1;
  const int32_t h = L / 2;
  r->spanPoints = L;
  // In FFT order the negative frequencies lie at the upper end; they are moved to the left of bin
  // 0.
  for (int32_t j = 0; j < h; ++j) centred[j] = spectrum[N - h + j];
  for (int32_t m = 0; m <= h; ++m) centred[h + m] = spectrum[m];

  double peak = -1.0, minimum = 1e30, total = 0.0;
  int32_t p = 0;
  for (int32_t j = 0; j < L; ++j) {
    if (centred[j] > peak) {
      peak = centred[j];
      p = j;
    } else if (centred[j] < minimum) {
      minimum = centred[j];
    }
    total += centred[j];
  }
  const double hz = BinWidth(N);

  double xLeft = 0, xRight = 0;
  bool found = false;
  OccupiedEdges(centred, L, total, pulseMeasParams().obwRatio, &xLeft, &xRight, &found);
  if (found) {
    r->obwLeft = (xLeft - h) * hz;
    r->obwRight = (xRight - h) * hz;
  }
  const double level = pulseMeasParams().ebwRatio * peak;
  // A peak strictly above level makes EmissionEdges step at least once from p, so its neighbour
  // reads stay inside the span.
  if (minimum < level && peak > level) {
    EmissionEdges(centred, L, p, level, &xLeft, &xRight);
    r->ebwLeft = (xLeft - h) * hz;
    r->ebwRight = (xRight - h) * hz;
  }
}

void pulseDerotatePhase(const double* i, const double* q, double* phi, double phaseStep, double startAngle,
                        int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const double theta = startAngle + k * phaseStep;
    const double c = std::cos(theta), s = std::sin(theta);
    phi[k] = std::atan2(q[k] * c - i[k] * s, i[k] * c + q[k] * s);
  }
}

int32_t pulsePhaseAndDeviation(const double* i, const double* q, double* result, int32_t start, int32_t end,
                               int32_t ppIndex, double phaseStep, int32_t mode, int32_t timeOffset) {
  const int64_t n64 = int64_t(end) - start + 1;
  if (start < 0 || n64 < 2 || n64 > kPulseMaxSamples) return -1;
  const int32_t n = int32_t(n64);
  const double ts = pulseSnapshot().samplingInterval;
  const double* iOn = i + start;
  const double* qOn = q + start;

  if (mode == 0 || mode == 2) {
    for (int32_t k = 0; k < n; ++k) phase[k] = std::atan2(qOn[k], iOn[k]);
  }
  if (mode == 2) {
    // The frequency offset from the slope of the unwrapped phase.
    fspUnwrapPhase(phase, n);
    phaseStep = fspPhaseSlope(phase, n);
    // Stored in the shared parameters because pulseSearchTrace reads it back after the first
    // pulse, to de-rotate the later ones in mode 1.
    pulseMeasParams().freqOffset = phaseStep / (2 * M_PI * ts);
  }
  // Recomputed from the samples, replacing the phase unwrapped for the estimate. The start angle
  // counts from the reference pulse, so phases of different pulses can be compared: 500 samples
  // later at 0.01 rad per sample, it is 5 rad.
  if (mode != 0) pulseDerotatePhase(iOn, qOn, phase, phaseStep, double(timeOffset) * phaseStep, n);

  // Read before the unwrapping below, which may add whole turns to the value.
  if (ppIndex >= 0) result[0] = ppIndex < n ? phase[ppIndex] : kPulseNoPhase;
  fspUnwrapPhase(phase, n);
  const double perHz = 1.0 / (2 * M_PI * ts);
  if (ppIndex < 0) {
    for (int32_t k = 0; k + 1 < n; ++k) result[k] = (phase[k + 1] - phase[k]) * perHz;
    return 0;
  }
  // At least two samples are guaranteed above, so phase[1] exists; with exactly two the spread is
  // 0.
  double largest = phase[1] - phase[0], smallest = largest;
  for (int32_t k = 2; k < n; ++k) {
    const double d = phase[k] - phase[k - 1];
    if (d > largest) largest = d;
    if (d < smallest) smallest = d;
  }
  const double fmax = largest * perHz, fmin = smallest * perHz;
  // The same half span as the bandwidth display: 1025 bins at Ts = 1 us give 500 kHz, half the
  // sampling rate.
  const double limit = (pulseSnapshot().bins - 1) / (2048 * ts);
  result[1] = fmax > limit || fmin < -limit ? kPulseSpreadBeyondLimit : fmax - fmin;
  return 0;
}

}  // namespace pulse_meas
