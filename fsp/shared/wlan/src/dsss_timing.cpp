// Symbol timing, carrier phase and phase continuity of DSSS, CCK and PBCC segments.

#include <algorithm>
#include <cmath>

#include "fsp/shared/wlan/dsss_receiver.h"

namespace fsp::wlan {

namespace {

// Into (-pi, pi].
double Wrap(double a) {
  // fmod keeps the sign of a and brings it within one turn, so a single correction either way is
  // enough: -3.5 pi becomes -1.5 pi and then pi / 2, and exactly -pi comes out as pi.
  a = std::fmod(a, 2 * M_PI);
  if (a <= -M_PI) a += 2 * M_PI;
  if (a > M_PI) a -= 2 * M_PI;
  return a;
}

}  // namespace

// Besides the chip time this resets the state carried between segments. A counter_ below zero
// marks PBCC symbols as uncounted, which keeps EstimateTiming from uncovering them.
void DsssReceiver::SetChipTime(double spc) {
  spc_ = spc;
  pbcc33_ = 2.0 / 3.0 * spc;
  header_ = nullptr;
  reference_ = {0.7071067811865476, 0.7071067811865476};
  counter_ = -1;
  lastCover_ = false;
}

void DsssReceiver::Reserve(int32_t n) {
  const size_t need = size_t(std::max(n, 1));
  if (wi_.size() < need) {
    wi_.resize(need);
    wq_.resize(need);
    phi_.resize(need);
  }
}

// Leaves n samples from t on in wi_ and wq_, multiplied by exp(-j (phase + k slope)); what an
// earlier call left there is overwritten.
void DsssReceiver::Derotated(double t, double step, int32_t n, double phase, double slope) {
  Reserve(n);
  resampler_.ResampleChannel0(t, step, wi_.data(), wq_.data(), n);
  for (int32_t k = 0; k < n; ++k) {
    const double a = phase + k * slope;
    const double c = std::cos(a), s = std::sin(a);
    const double i = wi_[size_t(k)], q = wq_[size_t(k)];
    wi_[size_t(k)] = i * c + q * s;
    wq_[size_t(k)] = q * c - i * s;
  }
}

// Mean squared distance from 1 of the ratio between neighbouring samples, after the ratio is
// folded by the symmetry of the modulation. Taking ratios removes the unknown carrier phase. After
// a zero sample the ratio is set to 0 and adds 1.
double DsssReceiver::TimingMetric(const double* i, const double* q, int32_t n, int32_t order) const {
  if (n < 2) return 0;
  double sum = 0;
  for (int32_t k = 1; k < n; ++k) {
    const std::complex<double> a(i[k], q[k]), b(i[k - 1], q[k - 1]);
    std::complex<double> r = std::norm(b) > 0 ? a / b : std::complex<double>(0, 0);
    if (r.real() < 0) r = -r;
    if (order >= 4) {
      if (r.real() < r.imag())
        r *= std::complex<double>(0, -1);
      else if (r.real() < -r.imag())
        r *= std::complex<double>(0, 1);
    }
    // The ratio now lies within 45 degrees of the real axis, so comparing with tan(pi / 8)
    // replaces an arctangent: a ratio at 40 degrees is turned back by 45 to -5.
    if (order == 8 && std::abs(r.imag()) > tables_.tan8 * r.real()) {
      const double c = std::sqrt(0.5);
      r *= r.imag() > 0 ? std::complex<double>(c, -c) : std::complex<double>(c, c);
    }
    sum += std::norm(r - 1.0);
  }
  return sum / (n - 1);
}

void DsssReceiver::PhaseSequence(const double* i, const double* q, int32_t n, int32_t order, double* phi) {
  if (n < 1) return;
  phi[0] = (i[0] == 0 && q[0] == 0) ? 0 : std::atan2(q[0], i[0]);
  for (int32_t k = 1; k < n; ++k) {
    const double re = i[k] * i[k - 1] + q[k] * q[k - 1];
    const double im = q[k] * i[k - 1] - i[k] * q[k - 1];
    double d = 0;
    if (re != 0 || im != 0) {
      d = std::atan2(im, re);
      if (order == 8) {
        // The added 9 pi / 8 makes u positive, so trunc acts as floor. A step of 50 degrees gives
        // u = 252.5, less 5 times 45 leaves 27.5, and less 22.5 leaves 5 degrees.
        const double u = d + 9 * M_PI / 8;
        d = u - std::trunc(u * 4 / M_PI) * M_PI / 4 - M_PI / 8;
      } else if (order == 4) {
        const double u = d + 5 * M_PI / 4;
        d = u - std::trunc(u * 2 / M_PI) * M_PI / 2 - M_PI / 4;
      } else if (re < 0) {
        d = d <= 0 ? d + M_PI : d - M_PI;
      }
    }
    phi[k] = phi[k - 1] + d;
  }
}

void DsssReceiver::UncoverPbccBpsk(int32_t count) {
  for (int32_t m = 0; m < count; ++m) {
    if (tables_.pbccCover[size_t((counter_ + m) & 255)] == 0) continue;
    const double i = wi_[size_t(m)];
    wi_[size_t(m)] = -wq_[size_t(m)];
    wq_[size_t(m)] = i;
  }
}

void DsssReceiver::EstimateTiming(WlanSegment& s, int32_t order, int32_t count) {
  const double T = s.timeBase;
  Reserve(count);
  // Counted 5.5 Mbit/s PBCC symbols lie on one diagonal or the other as
  // their cover bit says; turned back onto one diagonal, the timing metric
  // and the phase sequence see plain BPSK (else every change of the cover
  // reads as a quarter turn of the carrier).
  const bool uncover = s.signalType == kPbcc5_5M && counter_ >= 0;
  double e = T / 2;
  double best = 1e30;
  for (int32_t stage = 0; stage < 4; ++stage) {
    // The steps are T/16, T/128, T/1024 and T/8192. Seven steps either side reach 7/8 of the
    // previous stage's step, so a stage searches between its neighbours' candidates.
    e /= 8;
    // Kept apart because s.start moves as soon as a candidate wins, while the stage's grid must
    // stay put.
    const double base = s.start;
    for (int32_t j = -7; j <= 7; ++j) {
      const double t = base + j * e;
      resampler_.ResampleChannel0(t, T, wi_.data(), wq_.data(), count);
      if (uncover) UncoverPbccBpsk(count);
      const double m = TimingMetric(wi_.data(), wq_.data(), count, order);
      if (m < best) {
        best = m;
        s.start = t;
      }
    }
  }
  // The buffers hold the last candidate tried, not the winner, so the samples are read and
  // uncovered again before the fit.
  resampler_.ResampleChannel0(s.start, T, wi_.data(), wq_.data(), count);
  if (uncover) UncoverPbccBpsk(count);
  PhaseSequence(wi_.data(), wq_.data(), count, order, phi_.data());
  // Least-squares line through the phase sequence.
  double mean = 0;
  for (int32_t k = 0; k < count; ++k) mean += phi_[size_t(k)];
  mean /= std::max(count, 1);
  const double c = (count - 1) / 2.0;
  double num = 0, den = 0;
  for (int32_t k = 0; k < count; ++k) {
    num += (phi_[size_t(k)] - mean) * (k - c);
    den += (k - c) * (k - c);
  }
  const double slope = den > 0 ? num / den : 0;
  s.phaseIncrement = slope;
  // The fit is centred on c, where the line passes through the mean; this carries it back to
  // symbol 0. Phases 0.1, 0.2, 0.3 give mean 0.2, slope 0.1 and phase 0.1.
  s.phase = mean - slope * c;

  if (s.signalType == kDsssLongPreamble || s.signalType == kDsssShortPreamble) {
    // The first preamble symbol is sent with positive sign.
    double ri = 0;
    for (int32_t j = 0; j < 11 && j < count; ++j) {
      const double a = s.phase + j * slope;
      ri += tables_.barker[size_t(j)] * (wi_[size_t(j)] * std::cos(a) + wq_[size_t(j)] * std::sin(a));
    }
    if (ri < 0) s.phase += s.phase >= 0 ? -M_PI : M_PI;
  }
  if (order == 2 || order == 4) s.phase -= M_PI / 4;
}

void DsssReceiver::KeepPhaseContinuity(WlanSegment& s, int32_t order) const {
  const WlanSegment* p = s.previous;
  if (p == nullptr || p->timeBase <= 0) return;
  if (s.start - (p->start + p->length) > spc_) return;
  // The previous segment's phase line extended to this start, less this segment's own phase: the
  // turn still missing, of which the nearest multiple allowed by the modulation is added.
  const double expected = Wrap((s.start - p->start) * p->phaseIncrement / p->timeBase + p->phase - s.phase);
  double r = 0;
  if (order == 8) {
    // Counts of pi / 8 truncated towards zero, then paired into the nearest multiple of pi / 4:
    // 120 degrees gives n = 5 and (5 + 1) / 2 = 3, so 135 degrees.
    const int32_t n = int32_t(std::trunc(expected * 8 / M_PI));
    const int32_t a = std::abs(n);
    r = a >= 7 ? M_PI : (n < 0 ? -1 : 1) * ((a + 1) / 2) * M_PI / 4;
  } else if (order == 4) {
    if (expected < -3 * M_PI / 4 || expected >= 3 * M_PI / 4)
      r = M_PI;
    else if (expected < -M_PI / 4)
      r = -M_PI / 2;
    else if (expected < M_PI / 4)
      r = 0;
    else
      r = M_PI / 2;
  } else {
    r = (expected < -M_PI / 2 || expected >= M_PI / 2) ? M_PI : 0;
  }
  s.phase = Wrap(s.phase + r);
}

}  // namespace fsp::wlan
