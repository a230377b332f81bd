// Receive-channel resampling and alignment.

#include "fsp/shared/wlan/channel_resampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fsp::wlan {

void WlanChannelResampler::SetBlock(int32_t origin, int32_t interpolation, int32_t channels, const double* const* i,
                                    const double* const* q, int64_t first, int64_t end) {
  origin_ = origin;
  interpolation_ = interpolation;
  first_ = first;
  end_ = end;
  channels_ = std::clamp(channels, 1, kMaxChannels);
  for (int32_t c = 0; c < channels_; ++c) {
    i_[size_t(c)] = i[c];
    q_[size_t(c)] = q[c];
  }
}

void WlanChannelResampler::ResetAlignment() {
  delay_.fill(0.0);
  gain_.fill(1.0);
}

void WlanChannelResampler::SetAlignment(int32_t channel, double delay, std::complex<double> gain) {
  delay_[size_t(channel)] = delay;
  gain_[size_t(channel)] = gain;
}

namespace {

// floor(u) by truncation toward zero, one down where that rounded up; u lies
// between two 64-bit integers.
inline int64_t FloorIndex(double u) {
  const int64_t at = int64_t(u);
  return double(at) > u ? at - 1 : at;
}

}  // namespace

void WlanChannelResampler::ReadPositions(int32_t channel, int64_t index, int64_t stride, double* outI, double* outQ,
                                         int32_t count) const {
  const double* xi = i_[size_t(channel)];
  const double* xq = q_[size_t(channel)];
  // The last position, unless its arithmetic overflows.
  int64_t span = 0, last = 0;
  const bool lastKnown = count > 0 && !__builtin_mul_overflow(stride, int64_t(count - 1), &span) &&
                         !__builtin_add_overflow(index, span, &last);
  if (lastKnown && stride >= 0 && index >= first_ && index < end_ && last < end_) {
    // All inside the arrays (the first and last position are, and the
    // positions between them rise): no position to check.
#pragma GCC unroll 4
    for (int32_t k = 0; k < count; ++k, index += stride) {
      outI[k] = xi[index];
      outQ[k] = xq[index];
    }
    return;
  }
  for (int32_t k = 0; k < count; ++k, index += stride) {
    const bool inside = index >= first_ && index < end_;
    outI[k] = inside ? xi[index] : 0.0;
    outQ[k] = inside ? xq[index] : 0.0;
  }
}

void WlanChannelResampler::Interpolate(int32_t channel, double t, double step, double* outI, double* outQ,
                                       int32_t count) const {
  double u = Position(channel, t);
  const double s = PositionStep(step);
  const double* xi = i_[size_t(channel)];
  const double* xq = q_[size_t(channel)];
  // floor(u) >= first - 1 exactly when u >= first - 1, and floor(u) < end
  // exactly when u < end (both whole numbers).
  const double lowest = double(first_ - 1), beyond = double(end_);
  // When every position lies a whole position inside the arrays (the sums
  // u + k s drift by far less than that at these magnitudes and counts),
  // the loop needs none of the checks below.
  const double last = u + double(count - 1) * s;
  if (count <= 65536 && s >= 0 && u >= lowest + 2 && last <= beyond - 3 && std::abs(u) < 1e9 &&
      std::abs(last) < 1e9) {
    for (int32_t k = 0; k < count; ++k, u += s) {
      const int64_t at = FloorIndex(u);
      const double a = u - double(at);
      outI[k] = a * xi[at + 1] + (1 - a) * xi[at];
      outQ[k] = a * xq[at + 1] + (1 - a) * xq[at];
    }
    return;
  }
  for (int32_t k = 0; k < count; ++k, u += s) {
    double a;
    double i0 = 0.0, q0 = 0.0, i1 = 0.0, q1 = 0.0;
    if (u >= lowest && u < beyond) {
      const int64_t at = FloorIndex(u);
      a = u - double(at);
      if (at >= first_) i0 = xi[at], q0 = xq[at];
      if (at + 1 < end_) i1 = xi[at + 1], q1 = xq[at + 1];
    } else {
      // Samples outside the arrays read as zero (a time before the record
      // or after it, or not a number at all).
      a = u - std::floor(u);
    }
    outI[k] = a * i1 + (1 - a) * i0;
    outQ[k] = a * q1 + (1 - a) * q0;
  }
}

int32_t WlanChannelResampler::Resample(int32_t channel, double t, double step, double* outI, double* outQ,
                                       int32_t count) const {
  if (channel < 0) return ResampleCombined(t, step, outI, outQ, count);
  if (count < 1) return count - 1;
  Interpolate(channel, t, step, outI, outQ, count);
  return 0;
}

int32_t WlanChannelResampler::ResampleCombined(double t, double step, double* outI, double* outQ,
                                               int32_t count) const {
  if (count < 1) return count - 1;
  Interpolate(0, t, step, outI, outQ, count);
  if (channels_ < 2) return 0;
  std::vector<double> ci(static_cast<size_t>(count)), cq(static_cast<size_t>(count));
  for (int32_t c = 1; c < channels_; ++c) {
    Interpolate(c, t, step, ci.data(), cq.data(), count);
    const double gr = gain_[size_t(c)].real(), gi = gain_[size_t(c)].imag();
    for (int32_t k = 0; k < count; ++k) {
      outI[k] += ci[size_t(k)] * gr + cq[size_t(k)] * gi;
      outQ[k] += cq[size_t(k)] * gr - ci[size_t(k)] * gi;
    }
  }
  return 0;
}

void WlanChannelResampler::AlignChannels(int32_t blockStart, int32_t blockLength, double maxTriggerDifference,
                                         double samplesPer40MHz, double* scratchI, double* scratchQ) {
  const double s40 = samplesPer40MHz;
  const int32_t k40 = int32_t(blockLength / s40) - 1;
  const int32_t skip = k40 < 1280 ? 640 : 1120;
  int32_t a = k40 - skip;
  if (a < 160) return;
  a = std::min(a, 640);
  const double e = s40 / 8;
  const double t0 = blockStart + skip * s40;
  const int32_t d = int32_t(maxTriggerDifference / e);
  const int32_t p = 8 * a - 2 * d;
  // No lag to test, no reference point, or more points than the scratch holds.
  if (d < 1 || p < 1 || 2 * int64_t(p) + 2 * int64_t(d) > kScratchLength) return;

  double* ri = scratchI;
  double* rq = scratchQ;
  Interpolate(0, t0 + d * e, e, ri, rq, p);
  double* xi = scratchI + p;
  double* xq = scratchQ + p;
  std::vector<double> power(size_t(2 * d));
  std::vector<std::complex<double>> corr(size_t(2 * d));
  for (int32_t ch = 1; ch < channels_; ++ch) {
    Interpolate(ch, t0, e, xi, xq, p + 2 * d);
    int32_t best = -d;
    for (int32_t l = -d; l < d; ++l) {
      double sr = 0, si = 0;
      for (int32_t k = 0; k < p; ++k) {
        const double ar = xi[k + d + l], ai = xq[k + d + l];
        const double br = ri[k], bi = rq[k];
        const double larger = std::max(ar * ar + ai * ai, br * br + bi * bi);
        if (larger == 0) continue;
        // x_ch conj(x_0) / larger power
        sr += (ar * br + ai * bi) / larger;
        si += (ai * br - ar * bi) / larger;
      }
      const std::complex<double> c(sr / p, si / p);
      corr[size_t(l + d)] = c;
      power[size_t(l + d)] = std::norm(c);
      if (power[size_t(l + d)] > power[size_t(best + d)]) best = l;
    }
    // Earliest path: from the first lag up to the best one, the first peak
    // that rises above half the largest power.
    int32_t chosen = best;
    double level = power[size_t(best + d)] / 2;
    bool armed = false;
    for (int32_t l = -d; l < best; ++l) {
      const double pw = power[size_t(l + d)];
      if (pw > level) {
        level = pw;
        armed = true;
      } else if (armed) {
        chosen = l - 1;
        break;
      }
    }
    const std::complex<double> c = corr[size_t(chosen + d)];
    delay_[size_t(ch)] = chosen * e;
    gain_[size_t(ch)] = std::abs(c) > 0 ? c / std::abs(c) : std::complex<double>(1.0);
  }
}

}  // namespace fsp::wlan
