// Transfer function, delay profile and magnitude/phase conversion.

#include "fsp/shared/wlan/ofdm_transfer_function.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "fsp/shared/wlan/ofdm_channel.h"

namespace fsp::wlan {

namespace {

// Turns the channel estimate of one stream into a 128-bin spectrum, a spectrum into a delay
// profile, and I/Q pairs into magnitude and phase. The steps share no state and work on the
// caller's arrays. Filling the gaps between carriers matters to the delay profile, which stops at
// the first zero bin above the centre.
constexpr int32_t kBins = 128;

// Maps an angle into (-pi, pi]: 3.5 becomes about -2.78, and -pi becomes pi.
double Wrap(double a) {
  while (a > M_PI) a -= 2 * M_PI;
  while (a <= -M_PI) a += 2 * M_PI;
  return a;
}

}  // namespace

void OfdmTransferFunction(const WlanSegment* const* L, int32_t n, int32_t stream, const int8_t* kinds, double* I,
                          double* Q, int32_t& centre) {
  OfdmTransferFunction(L, n, stream, kinds, nullptr, I, Q, centre);
}

void OfdmTransferFunction(const WlanSegment* const* L, int32_t n, int32_t stream, const int8_t* kinds,
                          const std::array<std::complex<double>, 128>* shiftRamp, double* I, double* Q,
                          int32_t& centre) {
  stream = std::clamp(stream, 0, 3);
  OfdmChannelEstimate estimate;
  OfdmStreamEstimate(L, n, stream, kinds, shiftRamp, estimate);
  const OfdmSpectrum& H = estimate.H[size_t(stream)];
  for (int32_t k = 0; k < kBins; ++k) I[k] = Q[k] = 0;
  int32_t first = -1, previous = -1;
  for (int32_t k = 0; k < kBins; ++k) {
    if (kinds[k] == 0) continue;
    if (first < 0) first = k;
    // previous stays at the last usable carrier, so a zero estimate is bridged like an unused bin.
    if (H[size_t(k)] == 0.0) continue;
    I[k] = H[size_t(k)].real();
    Q[k] = H[size_t(k)].imag();
    if (previous >= 0 && k > previous + 1) {
      const std::complex<double> a = H[size_t(previous)], b = H[size_t(k)];
      // Wrapping takes the short way round: from 170 to -170 degrees the step is +20, so a single
      // bin between them gets 180, not 0.
      const double step = Wrap(std::arg(b) - std::arg(a));
      for (int32_t m = previous + 1; m < k; ++m) {
        const double f = double(m - previous) / double(k - previous);
        const auto v = std::polar(std::abs(a) + f * (std::abs(b) - std::abs(a)), std::arg(a) + f * step);
        I[m] = v.real();
        Q[m] = v.imag();
      }
    }
    previous = k;
  }
  // Carriers 6 to 122 give centre 64, which is also the value when no carrier has an estimate.
  centre = first >= 0 && previous >= 0 ? (first + previous) / 2 : kBins / 2;
}

int32_t OfdmDelayProfile(const double* I, const double* Q, int32_t n, int32_t centre, int32_t resolution,
                         double binSpacing, double* times, double* hI, double* hQ) {
  const int32_t R = 32 * resolution;
  const double dt = 1.6e-6 / R;
  // A quarter of the points lie before time zero: resolution 4 gives 128 points 12.5 ns apart,
  // from -400 to 1187.5 ns.
  const int32_t i0 = -(R / 4);
  int32_t W = 0;
  while (centre + W < n && (I[centre + W] != 0 || Q[centre + W] != 0)) ++W;
  const double norm = W > 0 ? std::sqrt(1.0 / (2.0 * W)) : 0.0;
  for (int32_t k = 0; k < R; ++k) {
    const double tau = (i0 + k) * dt;
    const double theta = 2 * M_PI * tau * binSpacing;
    std::complex<double> h = 0;
    for (int32_t j = 0; j < W; ++j) {
      h += std::complex<double>(I[centre + j], Q[centre + j]) * std::polar(1.0, j * theta);
      // The centre bin has offset 0, so the lower half starts at offset -1; it reuses the width W
      // counted upwards.
      const int32_t below = centre - 1 - j;
      if (below >= 0) h += std::complex<double>(I[below], Q[below]) * std::polar(1.0, -(j + 1) * theta);
    }
    times[k] = tau;
    hI[k] = norm * h.real();
    hQ[k] = norm * h.imag();
  }
  return R;
}

void OfdmMagnitudePhase(double* I, double* Q, int32_t n, int32_t flag) {
  double previous = 0, sum = 0;
  int32_t count = 0;
  bool started = false;
  std::vector<uint8_t> nonZero(size_t(std::max(n, 0)), 0);
  for (int32_t k = 0; k < n; ++k) {
    const double p = I[k] * I[k] + Q[k] * Q[k];
    if (p <= 0) {
      I[k] = (flag & kFlagMagnitudeDb) ? -200.0 : 0.0;
      Q[k] = 0;
      continue;
    }
    double phase = std::atan2(Q[k], I[k]);
    // Unwraps against the last bin that had power, so empty bins in between do not break the phase
    // curve.
    if (started) phase = previous + Wrap(phase - previous);
    started = true;
    previous = phase;
    nonZero[size_t(k)] = 1;
    I[k] = (flag & kFlagMagnitudeDb) ? std::max(10 * std::log10(10 * p), -200.0) : std::sqrt(p);
    Q[k] = phase * 180 / M_PI;
    sum += Q[k];
    ++count;
  }
  if (count == 0) return;
  // The whole turns that bring the mean phase into (-180, 180].
  const double turns = std::ceil((sum / count - 180) / 360);
  // One shift for all bins keeps the steps between them: a mean of 500 degrees gives one turn and
  // becomes 140. Empty bins keep phase 0.
  for (int32_t k = 0; k < n; ++k)
    if (nonZero[size_t(k)]) Q[k] -= 360 * turns;
}

}  // namespace fsp::wlan
