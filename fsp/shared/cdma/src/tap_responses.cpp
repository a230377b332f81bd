// The tap responses: the ratio of a raised-cosine spectrum to the spectrum
// of a standard's transmit filter, both at four samples per chip on a
// 4096-point grid, mapped onto the conditioning grid. A signal shaped by
// the transmit filter leaves the slot raised-cosine shaped.

#include <cmath>

#include "cdma_conditioning_state.h"
#include "conditioning/fft_radix2.h"

namespace fsp::cdma {

namespace {

constexpr int32_t kTapGrid = 4096;
constexpr double kTinyPower = 1e-16;

// The cdma2000 Spreading Rate 1 baseband filter, h(0) .. h(23) of its 48
// taps at four samples per chip; h(47 - k) = h(k).
constexpr double kSr1HalfTaps[24] = {
    -0.025288315, -0.034167931, -0.035752323, -0.016733702, 0.021602514,  0.064938487,
    0.091002137,  0.081894974,  0.037071157,  -0.021998074, -0.060716277, -0.051178658,
    0.007874526,  0.084368728,  0.126869306,  0.094528345,  -0.012839661, -0.143477028,
    -0.211829088, -0.140513128, 0.094601918,  0.441387140,  0.785875640,  1.0,
};

// The scratch of a tap response, in the copy's static storage: the
// raised-cosine and tap series and their ratio (one more bin, the wrap of
// bin 0, for the interpolation).
struct TapScratch {
  double cosineRe[kTapGrid];
  double cosineIm[kTapGrid];
  double tapsRe[kTapGrid];
  double tapsIm[kTapGrid];
  double ratioRe[kTapGrid + 1];
  double ratioIm[kTapGrid + 1];
};
TapScratch scratch;

// The ratio linearly interpolated at x (0 <= x < kTapGrid).
void RatioAt(double x, double* re, double* im) {
  const int32_t i = int32_t(x);
  const double u = x - i;
  *re = (1.0 - u) * scratch.ratioRe[i] + u * scratch.ratioRe[i + 1];
  *im = (1.0 - u) * scratch.ratioIm[i] + u * scratch.ratioIm[i + 1];
}

// Fills the response for taps placed symmetrically about the middle of the
// 4096-point series (between positions 2047 and 2048).
void FillTapResponse(const double* taps, int32_t count, const ResponseGrid& grid, double beta, double* re,
                     double* im) {
  const int32_t first = kTapGrid / 2 - count / 2;
  for (int32_t m = 0; m < kTapGrid; ++m) {
    scratch.cosineRe[m] = fspRaisedCosineImpulse(-511.875 + m / 4.0, beta);
    scratch.cosineIm[m] = 0.0;
    scratch.tapsRe[m] = (m >= first && m < first + count) ? taps[m - first] : 0.0;
    scratch.tapsIm[m] = 0.0;
  }
  const int32_t n = grid.size;
  if (fspFftRadix2(kTapGrid, scratch.cosineRe, scratch.cosineIm) < 0 ||
      fspFftRadix2(kTapGrid, scratch.tapsRe, scratch.tapsIm) < 0) {
    for (int32_t k = 0; k < n; ++k) re[k] = im[k] = 0.0;  // the carrier's transform is too small
    return;
  }
  for (int32_t m = 0; m < kTapGrid; ++m) {
    const double cr = scratch.cosineRe[m], ci = scratch.cosineIm[m];
    const double tr = scratch.tapsRe[m], ti = scratch.tapsIm[m];
    const double tapPower = tr * tr + ti * ti;
    if (cr * cr + ci * ci < kTinyPower || tapPower < kTinyPower) {
      scratch.ratioRe[m] = scratch.ratioIm[m] = 0.0;
    } else {
      scratch.ratioRe[m] = (cr * tr + ci * ti) / tapPower;
      scratch.ratioIm[m] = (ci * tr - cr * ti) / tapPower;
    }
  }
  scratch.ratioRe[kTapGrid] = scratch.ratioRe[0];
  scratch.ratioIm[kTapGrid] = scratch.ratioIm[0];

  // Bin k of the grid lies at x = k s bins of the 4096-point series.
  const double s = grid.symbolPeriod / grid.samplingInterval * (double(kMaxGrid) / n);
  for (int32_t k = 0; k < n; ++k) {
    re[k] = im[k] = 0.0;
    if (k < n / 2) {
      const double x = k * s;
      if (x >= 0 && x < kTapGrid / 2 - 1) RatioAt(x, &re[k], &im[k]);
    } else {
      const double x = kTapGrid - (n - k) * s;
      if (x >= kTapGrid / 2 && x < kTapGrid) RatioAt(x, &re[k], &im[k]);
    }
  }
}

}  // namespace

void FillCdma2k1x(const ResponseGrid& grid, double beta, double* re, double* im) {
  double taps[48];
  for (int32_t k = 0; k < 24; ++k) taps[k] = taps[47 - k] = kSr1HalfTaps[k];
  FillTapResponse(taps, 48, grid, beta, re, im);
}

}  // namespace fsp::cdma
