// Channel estimation from the long trainings and the channel operations the
// measurements use.

#include "fsp/shared/wlan/ofdm_channel.h"

#include <algorithm>
#include <cmath>

namespace fsp::wlan {

namespace {

// Estimates the per-subcarrier channel from long-training spectra and applies it to data spectra.
// OfdmMimoChannel builds on OfdmChannelFromLtf and fills the H and rms of an OfdmChannelEstimate,
// which the efficiency, zero-forcing and STBC functions then read. OfdmStreamEstimate adds the
// optional shift ramp and phase alignment for one stream. The functions keep no state between
// calls, and a bin without channel power gives zero output instead of a division by zero.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// The HT long-training mapping matrix.
constexpr int32_t kLtfMapping[4][4] = {{1, -1, 1, 1}, {1, 1, -1, 1}, {1, 1, 1, -1}, {-1, 1, 1, 1}};

}  // namespace

void OfdmChannelFromLtf(double w, const double* measuredI, const double* measuredQ, const double* idealI,
                        const double* idealQ, OfdmSpectrum& out) {
  const double g = w > 0 ? 1.0 / w : 1.0;
  // Multiplying by the conjugate ideal leaves zero wherever the ideal tone is zero; the phase
  // functions below rely on that exact zero to skip unused bins.
  for (size_t k = 0; k < 128; ++k)
    out[k] = std::complex<double>(measuredI[k], measuredQ[k]) * std::conj(std::complex<double>(idealI[k], idealQ[k])) * g;
}

// L must hold at least n valid segments after n is clamped to 1..4. With n = 2 the received
// trainings are Z0 = h0 + h1 and Z1 = h1 - h0, so (Z0 - Z1) / 2 gives h0 and (Z0 + Z1) / 2 gives
// h1.
void OfdmMimoChannel(const WlanSegment* const* L, int32_t n, const int8_t* kindMap, OfdmChannelEstimate& e) {
  n = std::clamp(n, 1, 4);
  std::array<OfdmSpectrum, 4> Z{};
  for (int32_t i = 0; i < n; ++i)
    OfdmChannelFromLtf(L[i]->referenceAmplitude, L[i]->measuredI, L[i]->measuredQ, L[i]->idealI, L[i]->idealQ,
                       Z[size_t(i)]);
  // All four streams are cleared, so streams from n upwards read as zero with rms 0 and not as
  // leftovers of an earlier estimate.
  for (int32_t t = 0; t < 4; ++t) e.H[size_t(t)].fill({0.0, 0.0}), e.rms[size_t(t)] = 0;
  if (n == 1) {
    e.H[0] = Z[0];
  } else {
    for (int32_t t = 0; t < n; ++t)
      for (int32_t i = 0; i < n; ++i) {
        if (n % 2 == 1 && t + i == n - 1) continue;
        const double p = kLtfMapping[t][i];
        for (size_t k = 0; k < 128; ++k) e.H[size_t(t)][k] += p * Z[size_t(i)][k];
      }
  }
  for (int32_t t = 0; t < n; ++t) {
    double power = 0;
    int32_t count = 0;
    for (size_t k = 0; k < 128; ++k) {
      // The division comes before the kind test so that every bin gets the same scale; bins of
      // kind 0 are left out of the rms only.
      e.H[size_t(t)][k] /= n;
      if (kindMap[k] == 0) continue;
      power += std::norm(e.H[size_t(t)][k]);
      ++count;
    }
    e.rms[size_t(t)] = count > 0 ? std::sqrt(power / count) : 0.0;
  }
}

double OfdmChannelPhaseStep(const OfdmSpectrum& H, const int8_t* usedMap) {
  std::complex<double> sum{0, 0};
  bool previousValid = false;
  for (size_t k = 0; k < 128; ++k) {
    const bool valid = usedMap[k] != 0 && H[k] != std::complex<double>(0, 0);
    if (valid && previousValid) {
      const double p = std::norm(H[k]), q = std::norm(H[k - 1]);
      // Each neighbour pair counts with weight min / sqrt(max) of its two powers, so a steep
      // amplitude step contributes little: powers 4 and 1 give 0.5, while 4 and 4 give 2.
      sum += H[k] * std::conj(H[k - 1]) * std::sqrt(std::min(p, q)) / std::max(p, q);
    }
    // A gap breaks the chain: the first bin after an unused one has no valid neighbour, so a step
    // across two bins is never taken for a step of one.
    previousValid = valid;
  }
  return sum == std::complex<double>(0, 0) ? 0.0 : std::arg(sum);
}

void OfdmRemovePhaseRamp(double* I, double* Q, double slope, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    // Bin 64 is the pivot and keeps its phase; with slope 0.01, bin 0 turns by +0.64 rad.
    const std::complex<double> y = std::complex<double>(I[i], Q[i]) * std::polar(1.0, -slope * (i - 64));
    I[i] = y.real();
    Q[i] = y.imag();
  }
}

void OfdmApplyCyclicShift(const OfdmSpectrum& H, const std::array<std::complex<double>, 128>& ramp, OfdmSpectrum& out) {
  // Works bin by bin, so out may be H itself, as in OfdmStreamEstimate.
  for (size_t k = 0; k < 128; ++k) out[k] = H[k] * ramp[k];
}

// The mean angle is measured on stream 0 and taken off stream t. Without a nonzero bin in stream 0
// the estimate stays untouched.
void OfdmAlignChannelPhase(int32_t t, OfdmChannelEstimate& e) {
  double raw = 0, unwrapped = 0, sum = 0;
  int32_t count = 0;
  for (const std::complex<double>& h : e.H[0]) {
    if (h == std::complex<double>(0, 0)) continue;
    // Each step to the previous raw angle (0 before the first) wrapped into (-pi, pi].
    const double a = std::arg(h);
    // Going from 3.0 to -3.0 rad counts as +0.283, not -6, so the mean is not pulled off by the
    // jump at pi.
    double d = std::remainder(a - raw, kTwoPi);
    if (d <= -kPi) d += kTwoPi;
    unwrapped += d;
    raw = a;
    sum += unwrapped;
    ++count;
  }
  if (count == 0) return;
  double mean = sum / count;
  mean -= kTwoPi * std::trunc(mean / kTwoPi);
  const std::complex<double> turn = std::polar(1.0, -mean);
  for (std::complex<double>& h : e.H[size_t(std::clamp(t, 0, 3))]) h *= turn;
}

int32_t OfdmStreamShiftRamp(int32_t txn, int32_t s) {
  // Per transmit count (rows of 1..4) and stream: the ramp index; stream 0
  // has none.
  static constexpr int32_t kRamps[13] = {0, 0, 1, 2, 4, 0, 0, 4, 3, 0, 4, 3, 5};
  if (txn < 1 || txn > 4 || s < 1 || s >= txn) return -1;
  // Rows start 3 entries apart. The row for four transmitters needs 4 entries but is the last, so
  // its stream 3 lands on index 12, the end of the table.
  return kRamps[3 * (txn - 1) + s];
}

void OfdmStreamEstimate(const WlanSegment* const* L, int32_t n, int32_t s, const int8_t* kinds,
                        const std::array<std::complex<double>, 128>* shiftRamp, OfdmChannelEstimate& estimate) {
  OfdmMimoChannel(L, n, kinds, estimate);
  if (s < 1 || s > 3) return;
  OfdmSpectrum& H = estimate.H[size_t(s)];
  // The rms is not recomputed after the shift, so it stays true only for a ramp of unit
  // magnitudes.
  if (shiftRamp != nullptr) OfdmApplyCyclicShift(H, *shiftRamp, H);
  OfdmAlignChannelPhase(s, estimate);
}

void OfdmTransferEfficiency(int32_t spatialMapping, int32_t receiveCount, const OfdmChannelEstimate& rx0,
                            const OfdmChannelEstimate* rx1, int32_t n, int32_t k, double* out) {
  if (spatialMapping == 2 && n >= 2) {
    const double den = rx0.rms[0] * rx0.rms[0] + rx0.rms[1] * rx0.rms[1];
    for (size_t i = 0; i < 128; ++i)
      out[i] = den > 0 ? 100 * std::sqrt((std::norm(rx0.H[0][i]) + std::norm(rx0.H[1][i])) / den) : 0.0;
    return;
  }
  if (receiveCount > 1 && rx1 != nullptr && n >= 2) {
    const size_t u = k == 0 ? 1 : 0;
    const double P0 = rx0.rms[0] * rx0.rms[0] + rx1->rms[0] * rx1->rms[0];
    const double P1 = rx0.rms[1] * rx0.rms[1] + rx1->rms[1] * rx1->rms[1];
    for (size_t i = 0; i < 128; ++i) {
      // The determinant of the 2x2 channel is zero where the two streams cannot be told apart, and
      // the result is then 0.
      const std::complex<double> D = rx0.H[0][i] * rx1->H[1][i] - rx0.H[1][i] * rx1->H[0][i];
      const double den = std::norm(rx0.H[u][i]) * P0 + std::norm(rx1->H[u][i]) * P1;
      out[i] = den > 0 ? 100 * std::sqrt(std::norm(D) / den) : 0.0;
    }
    return;
  }
  // A stream index outside 0..n-1 falls back to stream 0.
  const size_t kk = size_t(k >= 0 && k < n ? k : 0);
  const double r = rx0.rms[kk];
  for (size_t i = 0; i < 128; ++i) out[i] = r > 0 ? 100 * std::abs(rx0.H[kk][i]) / r : 0.0;
}

void OfdmZeroForcing2x2(OfdmSpectrum& y0, OfdmSpectrum& y1, const OfdmChannelEstimate& rx0,
                        const OfdmChannelEstimate& rx1) {
  const double g0 = std::sqrt((rx0.rms[0] * rx0.rms[0] + rx1.rms[0] * rx1.rms[0]) * 0.5);
  const double g1 = std::sqrt((rx0.rms[1] * rx0.rms[1] + rx1.rms[1] * rx1.rms[1]) * 0.5);
  for (size_t k = 0; k < 128; ++k) {
    const std::complex<double> h00 = rx0.H[0][k], h01 = rx0.H[1][k], h10 = rx1.H[0][k], h11 = rx1.H[1][k];
    const std::complex<double> D = h00 * h11 - h01 * h10;
    // Written as a negated comparison so that a NaN determinant also lands here and gives zeros.
    if (!(std::norm(D) > 0)) {
      y0[k] = y1[k] = {0.0, 0.0};
      continue;
    }
    const std::complex<double> x0 = (y0[k] * h11 - y1[k] * h01) / D;
    const std::complex<double> x1 = (y1[k] * h00 - y0[k] * h10) / D;
    // The solution has unit channel gain; g0 restores the stream's rms amplitude over both
    // antennas, for example sqrt((9 + 1) / 2) = 2.24 for rms 3 and 1.
    y0[k] = x0 * g0;
    y1[k] = x1 * g1;
  }
}

void OfdmStbcCombine(OfdmSpectrum& y0, OfdmSpectrum& y1, const OfdmChannelEstimate& rx0) {
  const double r = std::sqrt(rx0.rms[0] * rx0.rms[0] + rx0.rms[1] * rx0.rms[1]);
  for (size_t k = 0; k < 128; ++k) {
    const std::complex<double> H0 = rx0.H[0][k], H1 = rx0.H[1][k];
    const double p = std::norm(H0) + std::norm(H1);
    if (!(p > 0)) {
      y0[k] = y1[k] = {0.0, 0.0};
      continue;
    }
    const double g = r / p;
    // Both inputs are copied first because y0 is overwritten before the second line needs its old
    // value.
    const std::complex<double> a = y0[k], b = y1[k];
    // For y0 = H0 x0 - H1 conj(x1) and y1 = H0 x1 + H1 conj(x0) the cross terms cancel and leave p
    // x0, which g turns into r x0.
    y0[k] = g * (std::conj(H0) * a + H1 * std::conj(b));
    y1[k] = g * (std::conj(H0) * b - H1 * std::conj(a));
  }
}

// The outputs must not be the inputs: y0 is written before x0 and x1 are read again for y1.
void OfdmStbcRemodulate(const OfdmSpectrum& x0, const OfdmSpectrum& x1, const OfdmChannelEstimate& rx0,
                        OfdmSpectrum& y0, OfdmSpectrum& y1) {
  const double r = std::sqrt(rx0.rms[0] * rx0.rms[0] + rx0.rms[1] * rx0.rms[1]);
  for (size_t k = 0; k < 128; ++k) {
    const std::complex<double> H0 = rx0.H[0][k], H1 = rx0.H[1][k];
    const double p = std::norm(H0) + std::norm(H1);
    if (!(p > 0) || !(r > 0)) {
      y0[k] = y1[k] = {0.0, 0.0};
      continue;
    }
    const double g = p / r;
    y0[k] = g * (H0 * x0[k] - H1 * std::conj(x1[k]));
    y1[k] = g * (H0 * x1[k] + H1 * std::conj(x0[k]));
  }
}

}  // namespace fsp::wlan
