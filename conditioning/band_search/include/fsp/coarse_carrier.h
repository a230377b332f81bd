// The coarse carrier frequency of a record from its spectrum, as the
// demodulation engine and the general demodulation library both estimate
// it before any filtering: the first N samples (N the largest power of two
// from 256 to 8192 not above the record) under a Hamming window, one FFT,
// the band as wide as the symbol rate (an odd bin count) that holds the most
// power and the quietest band of the bins left over, both slid from the
// most negative frequency; the band's centre counts only when its mean
// power is at least ten times the quietest band's. The two differ only in
// how far the windows slide.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "fsp/band_search.h"

namespace fsp {

enum class CoarseBandSlide {
  AllTheWayRound,         // size positions: the last windows wrap past the start
  UntilEnteringBinReturns,  // size - width + 1 positions
};

constexpr int32_t kFspCoarseSpectrumLargest = 8192;
constexpr int32_t kFspCoarseSpectrumSmallest = 256;

// N for a record of n samples, 0 below 256 samples.
inline int32_t fspCoarseSpectrumSize(int32_t n) {
  if (n < kFspCoarseSpectrumSmallest) return 0;
  int32_t size = kFspCoarseSpectrumLargest;
  while (size > n) size /= 2;
  return size;
}

// The coarse carrier in radians per symbol, 0 when the band and the noise
// bins do not fit N (the band below 3 bins or not below N / 2, fewer than 2
// noise bins), the FFT fails or the band is not ten times above the noise.
// size from fspCoarseSpectrumSize; re and im hold size values of scratch
// each; fft(size, re, im) transforms in place, 0 on success.
template <class Fft>
double fspCoarseCarrierFrequency(const double* i, const double* q, int32_t size, double samplesPerSymbol,
                                 CoarseBandSlide slide, double* re, double* im, Fft fft) {
  constexpr double kSignalToNoiseMinimum = 10.0;
  const int32_t half = size / 2;
  const int32_t width = static_cast<int32_t>(size / samplesPerSymbol) | 1;
  if (width < 3 || width >= half) return 0.0;
  const int32_t noiseWidth = (size - width) / 2;
  if (noiseWidth < 2) return 0.0;
  for (int32_t k = 0; k < size; ++k) {
    const double w = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * k / size);
    re[k] = i[k] * w;
    im[k] = q[k] * w;
  }
  if (fft(size, re, im) != 0) return 0.0;
  double* power = re;
  for (int32_t k = 0; k < size; ++k) power[k] = re[k] * re[k] + im[k] * im[k];
  const bool round = slide == CoarseBandSlide::AllTheWayRound;
  const BandSum signal = fspSlideBand(power, size, half, width, round ? size : size - width + 1, BandExtreme::Largest);
  const BandSum noise =
      fspSlideBand(power, size, half, noiseWidth, round ? size : size - noiseWidth + 1, BandExtreme::Smallest);
  if (signal.sum / width < kSignalToNoiseMinimum * noise.sum / noiseWidth) return 0.0;
  // The centre bin of the best window, counted from -N/2, as radians per
  // sample.
  const double bin = -half + signal.position + (width - 1) / 2;
  return bin * 2.0 * std::numbers::pi / size * samplesPerSymbol;
}

}  // namespace fsp
