// The spectrum of a real sequence through one complex FFT of half its length.

#include <cmath>

#include "DemodConstants.h"
#include "GPDemodEngine.h"
#include "conditioning/fft_radix2.h"

using fsp::fspFftRadix2;

namespace Sorrel {

int GPDemodEngine::RealFft(int n, const double* values, double* re, double* im) {
  const int half = n / 2;
  if (n < 4 || half > kRealFftHalfLargest || (n & (n - 1)) != 0) return -1;
  // z[m] = x[2m] + j x[2m+1]; Z from one complex FFT of n/2 points (scaled
  // by 2/n), then X[k] = (Z[k] + conj Z[h-k]) / 2 - j e^(-j2πk/n) (Z[k] - conj Z[h-k]) / 2.
  double* zRe = m_realFftRe;
  double* zIm = m_realFftIm;
  for (int m = 0; m < half; ++m) {
    zRe[m] = values[2 * m];
    zIm[m] = values[2 * m + 1];
  }
  if (fspFftRadix2(half, zRe, zIm) < 0) return -1;
  for (int k = 0; k <= half; ++k) {
    const int a = k % half;
    const int b = (half - k) % half;
    const double evenRe = 0.5 * (zRe[a] + zRe[b]);
    const double evenIm = 0.5 * (zIm[a] - zIm[b]);
    const double oddRe = 0.5 * (zIm[a] + zIm[b]);
    const double oddIm = -0.5 * (zRe[a] - zRe[b]);
    const double angle = -2.0 * kPi * k / n;
    const double wr = std::cos(angle);
    const double wi = std::sin(angle);
    // Both halves were scaled by 2/n; the result is divided by n.
    re[k] = 0.5 * (evenRe + wr * oddRe - wi * oddIm);
    im[k] = 0.5 * (evenIm + wr * oddIm + wi * oddRe);
  }
  return 0;
}

}  // namespace Sorrel
