// The WLAN form of the correction table: a measured response of 64 to 512
// points, or of a multiple of 1024 points, turned into a correction
// spectrum on the 2048-point grid.

#include <cmath>
#include <cstring>

#include "conditioning/fft_radix2.h"
#include "fsp/shared/wlan/channel_conditioner.h"

namespace fsp::wlan {

namespace {

constexpr int32_t kTablePoints = 1024;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The ramp of a points that moves an a-point response by one step of
// 2 pi / 1024 per bin: entry k = e^(j k theta) for k < a/2, entry a - k its
// conjugate, entry a/2 = e^(-j a theta / 2). A pass j of the interleaving
// then yields the response advanced by j/b table samples, b = 1024/a, which
// is where the interleaving places it.
void BuildRamp(WlanTableRamp& ramp, int32_t a) {
  const double theta = 2.0 * M_PI / kTablePoints;
  ramp.cosine[0] = 1.0;
  ramp.sine[0] = 0.0;
  for (int32_t k = 1; k < a / 2; ++k) {
    ramp.cosine[k] = std::cos(k * theta);
    ramp.sine[k] = std::sin(k * theta);
    ramp.cosine[a - k] = ramp.cosine[k];
    ramp.sine[a - k] = -ramp.sine[k];
  }
  ramp.cosine[a / 2] = std::cos(a * theta / 2);
  ramp.sine[a / 2] = -std::sin(a * theta / 2);
  ramp.length = a;
}

}  // namespace

int32_t WlanBuildCorrectionSpectrum(const double* amplitudeDb, const double* phaseDeg, int32_t n, WlanTableRamp& ramp,
                                    double* spectrumRe, double* spectrumIm) {
  int32_t step = 1, a = n;
  if (n < 64) return -1;
  if (n < kTablePoints) {
    if ((n & (n - 1)) != 0) return -1;
  } else {
    if (n % kTablePoints != 0) return -1;
    step = n / kTablePoints;
    a = kTablePoints;
  }
  if (amplitudeDb == nullptr && phaseDeg == nullptr) return 1;

  // The gain makes a flat 0 dB table a unit response after the forward
  // transform's 1/2048 scaling: 2048 / a for the a-point transform, and 1/b
  // more for a shorter table, whose b interleaved passes each add a.
  const int32_t b = kTablePoints / a;
  const double g = double(kFspGridSize) / (double(a) * b);
  double X[kTablePoints], Y[kTablePoints];
  for (int32_t k = 0; k < a; ++k) {
    const double gain = amplitudeDb ? g * std::pow(10.0, -amplitudeDb[size_t(k) * step] / 20.0) : g;
    const double angle = phaseDeg ? phaseDeg[size_t(k) * step] * kRadiansPerDegree : 0.0;
    X[k] = gain * std::cos(angle);
    Y[k] = -gain * std::sin(angle);
  }

  double r[kFspGridSize] = {}, ri[kFspGridSize] = {};
  if (a == kTablePoints) {
    if (fspFftSlotInPlace(-kTablePoints, X, Y) != 0) return -1;
    std::memcpy(r, X, sizeof X);
    std::memcpy(ri, Y, sizeof Y);
  } else {
    if (ramp.length != a) BuildRamp(ramp, a);
    double tr[kTablePoints], ti[kTablePoints];
    for (int32_t j = 0; j < b; ++j) {
      if (fspFftSlotCopy(-a, X, Y, tr, ti) != 0) return -1;
      for (int32_t k = 0; k < a; ++k) {
        r[j + k * b] = tr[k];
        ri[j + k * b] = ti[k];
      }
      if (j == b - 1) break;
      for (int32_t k = 0; k < a; ++k) {
        const double x = X[k], y = Y[k];
        X[k] = x * ramp.cosine[k] - y * ramp.sine[k];
        Y[k] = x * ramp.sine[k] + y * ramp.cosine[k];
      }
    }
  }
  // Lags 512 .. 1023 are the negative lags -512 .. -1.
  constexpr int32_t half = kTablePoints / 2;
  for (int32_t k = half; k < kTablePoints; ++k) {
    r[k + kTablePoints] = r[k];
    ri[k + kTablePoints] = ri[k];
    r[k] = ri[k] = 0.0;
  }
  if (fspFftSlotInPlace(kFspGridSize, r, ri) != 0) return -1;
  std::memcpy(spectrumRe, r, sizeof r);
  std::memcpy(spectrumIm, ri, sizeof ri);
  return 0;
}

}  // namespace fsp::wlan
