// The IS-95 tap responses: the taps' spectrum on 16384 points (16 samples
// per chip, so bin spacing 1/1024 of the chip rate), read at each grid
// bin's frequency by linear interpolation.

#include "is95_responses.h"

#include <cmath>
#include <cstring>

#include "conditioning/family_a.h"

namespace qvfspc2k {

namespace {

constexpr int32_t kSpectrumSize = 16384;
constexpr double kLowestBin = -8191.99;
constexpr double kHighestBin = 8190.99;

// The spectrum scratch, in the library's static storage.
double spectrumRe[kSpectrumSize];
double spectrumIm[kSpectrumSize];

void FillFromTaps(const double* taps, const fsp::cdma::ResponseGrid& grid, double* re, double* im) {
  std::memset(spectrumRe, 0, sizeof spectrumRe);
  std::memset(spectrumIm, 0, sizeof spectrumIm);
  std::memcpy(spectrumRe, taps, kIs95TapCount * sizeof(double));
  const bool transformed = fsp::fspFftBlocked(kSpectrumSize, spectrumRe, spectrumIm) >= 0;
  const int32_t n = grid.size;
  const double scale = grid.symbolPeriod / grid.samplingInterval * (1024.0 / n);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = k < n / 2 ? k : k - n;
    const double x = j * scale;
    re[k] = im[k] = 0.0;
    if (!transformed || !(x >= kLowestBin && x <= kHighestBin)) continue;
    const double at = x < 0 ? x + kSpectrumSize : x;
    const int32_t m = int32_t(std::floor(at));
    const double u = at - m;
    const int32_t a = m % kSpectrumSize, b = (m + 1) % kSpectrumSize;
    re[k] = kSpectrumSize * ((1 - u) * spectrumRe[a] + u * spectrumRe[b]);
    im[k] = kSpectrumSize * ((1 - u) * spectrumIm[a] + u * spectrumIm[b]);
  }
}

}  // namespace

void FillIs95(const fsp::cdma::ResponseGrid& grid, double, double* re, double* im) {
  FillFromTaps(kIs95Taps, grid, re, im);
}

void FillIs95Equalized(const fsp::cdma::ResponseGrid& grid, double, double* re, double* im) {
  FillFromTaps(kIs95EqualizedTaps, grid, re, im);
}

}  // namespace qvfspc2k
