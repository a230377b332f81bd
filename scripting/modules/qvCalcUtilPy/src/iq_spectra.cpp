#include "iq_spectra.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "conditioning/fft_ipp.h"

using fsp::fspFftIppInPlace;

namespace {

constexpr double kWattsPerVolt2 = 0.01;  // 1/(2 * 50 ohms), peak volts

double PowerOf(double i, double q) { return (i * i + q * q) * kWattsPerVolt2; }

// The phase advance from sample k-1 to k in cycles, in (-0.5, 0.5].
double PhaseAdvance(std::span<const double> i, std::span<const double> q, size_t k) {
  double u = (std::atan2(q[k], i[k]) - std::atan2(q[k - 1], i[k - 1])) / (2 * std::numbers::pi);
  // Two atan2 angles differ by at most one cycle, so one correction brings the step into range:
  // going from 0.4 to -0.4 cycles gives -0.8, which becomes 0.2.
  if (u > 0.5) u -= 1;
  if (u <= -0.5) u += 1;
  return u;
}

bool PairAbove(std::span<const double> i, std::span<const double> q, size_t k, double threshold) {
  return PowerOf(i[k - 1], q[k - 1]) > threshold && PowerOf(i[k], q[k]) > threshold;
}

double Corrected(double p, const SpectrumCorrection& correction, size_t k) {
  if (correction.flatness.empty()) return p;
  const double flatness = correction.flatness[k];
  if (!correction.noiseFloorDbm) return p / flatness;
  const double e = std::pow(10.0, *correction.noiseFloorDbm / 10 - 3);
  // Written as a negation so that a NaN power is returned unchanged, like one at or below the
  // floor. Above it the floor is taken out in squares before the division: p = 5, e = 3 and
  // flatness 2 give 4 / 2 = 2, then sqrt(9 + 4), about 3.6.
  if (!(p > e)) return p;
  const double above = std::sqrt(p * p - e * e) / flatness;
  return std::sqrt(e * e + above * above);
}

}  // namespace

void SamplePowers(std::span<const double> i, std::span<const double> q, std::span<double> w) {
  for (size_t k = 0; k < w.size(); ++k) w[k] = PowerOf(i[k], q[k]);
}

bool IsSpectrumLength(size_t n) { return n >= 2 && n <= (size_t(1) << 24) && (n & (n - 1)) == 0; }

SpectrumResult WindowedSpectrum(double ratio, std::span<const double> window, std::span<const double> i,
                                std::span<const double> q, const SpectrumCorrection& correction,
                                std::span<double> w) {
  const size_t n = w.size();
  std::vector<double> re, im;
  try {
    re.resize(n);
    im.resize(n);
  } catch (const std::bad_alloc&) {
    return SpectrumResult::NoMemory;
  }
  for (size_t k = 0; k < n; ++k) {
    re[k] = i[k] * window[k] / ratio;
    im[k] = q[k] * window[k] / ratio;
  }
  // The length is checked by the caller, so the transform does not refuse it.
  fspFftIppInPlace(int32_t(n), re.data(), im.data());
  for (size_t k = 0; k < n; ++k) w[k] = Corrected(PowerOf(re[k], im[k]), correction, k);
  return SpectrumResult::Done;
}

void StitchSpectrum(int count, int singlesize, std::span<const double> single, std::span<const double> corr,
                    std::span<double> multi) {
  const int64_t L = int64_t(single.size()), M = int64_t(multi.size());
  const int64_t step = int64_t(singlesize) - 1;
  // i counts bins in rising frequency order with the centre at L/2. With L = 8 and singlesize 5
  // the step is 4, so segment 1 starts at bin 2 and, called after segment 0, overwrites the top
  // two bins that one wrote.
  const int64_t first = count == 0 ? 0 : L / 2 - step / 2;
  for (int64_t i = first; i < L; ++i) {
    int64_t j = i + L / 2;
    if (j >= L) j -= L;
    if (j < 0) continue;  // before the spectrum's first bin (a segment size above its length)
    // Adding M/2 turns the rising order into FFT order; a place still outside multi after one wrap
    // is skipped.
    int64_t d = i + step * count + M / 2;
    if (d >= M) d -= M;
    if (d < 0 || d >= M) continue;
    multi[size_t(d)] = corr.empty() ? single[size_t(j)] : single[size_t(j)] / corr[size_t(d)];
  }
}

double CarrierFrequency(double centerFreq, double samplingRate, double threshold, std::span<const double> i,
                        std::span<const double> q) {
  double sum = 0;
  size_t counted = 0;
  for (size_t k = 1; k < i.size(); ++k) {
    if (!PairAbove(i, q, k, threshold)) continue;
    sum += PhaseAdvance(i, q, k) * samplingRate;
    ++counted;
  }
  return counted ? centerFreq + sum / double(counted) : centerFreq;
}

FrequencyTraceResult FrequencyTrace(double centerFreq, double samplingRate, double threshold,
                                    std::span<const double> i, std::span<const double> q, std::span<double> freq,
                                    std::span<int32_t> mask) {
  if (i.size() < 2) return {-1, centerFreq};
  double sum = 0;
  size_t counted = 0;
  for (size_t k = 1; k < i.size(); ++k) {
    if (PairAbove(i, q, k, threshold)) {
      const double f = PhaseAdvance(i, q, k) * samplingRate;
      freq[k] = centerFreq + f;
      mask[k] = 0;
      sum += f;
      ++counted;
    } else {
      freq[k] = centerFreq;
      mask[k] = -1;
    }
  }
  freq[0] = freq[1];
  return counted ? FrequencyTraceResult{0, centerFreq + sum / double(counted)} : FrequencyTraceResult{-1, centerFreq};
}

void ShiftFrequency(double deltaF, double deltaT, double deltaP, std::span<const double> isrc,
                    std::span<const double> qsrc, std::span<double> idst, std::span<double> qdst) {
  for (size_t k = 0; k < idst.size(); ++k) {
    const double angle = deltaP - 2 * std::numbers::pi * deltaF * deltaT * double(k);
    const double c = std::cos(angle), s = std::sin(angle);
    // Both parts are computed before either is stored, so the destination arrays may be the source
    // arrays.
    const double re = c * isrc[k] - s * qsrc[k], im = c * qsrc[k] + s * isrc[k];
    idst[k] = re;
    qdst[k] = im;
  }
}
