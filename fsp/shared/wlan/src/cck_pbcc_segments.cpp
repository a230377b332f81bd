// CCK segments (5.5 and 11 Mbit/s: the three code-word phases and the
// common phase of each symbol) and PBCC segments (BPSK, QPSK, 8PSK points
// with the cover code).

#include <cmath>

#include "fsp/shared/wlan/dsss_receiver.h"

namespace fsp::wlan {

namespace {

// Turns received samples into CCK and PBCC segments with measured points, ideal points and code
// bits. Each Make method creates the list entry, then sets timing and phase, which the matching
// Process method needs to derotate the samples into wi_ and wq_. Decisions are made on the
// derotated points, and the mean error against the ideal points is removed afterwards. counter_
// carries the symbol position from segment to segment, and reference_ carries the CCK phase.
constexpr double kDiagonal = 0.7071067811865;
using C = std::complex<double>;

// The nearest of 1, j, -1, -j as 0..3 (quarter turns).
int32_t Quarter(C z) {
  // A tie goes to the real axis: (1, 1) gives 0, and so does a zero value.
  if (std::abs(z.real()) >= std::abs(z.imag())) return z.real() >= 0 ? 0 : 2;
  return z.imag() > 0 ? 1 : 3;
}
C Turn(int32_t quarters) {
  static const C kTurns[4] = {C(1, 0), C(0, 1), C(-1, 0), C(0, -1)};
  return kTurns[quarters & 3];
}
// DQPSK dibit of quarter turns: 0 -> 00, 1 -> 01, 2 -> 11, 3 -> 10.
int8_t DqpskDibit(int32_t quarters) {
  static const int8_t kDibits[4] = {0, 1, 3, 2};
  return kDibits[quarters & 3];
}
C Scaled(C z, double magnitude) {
  // Keeps the angle and replaces the length; a zero value stays zero instead of dividing by zero.
  const double a = std::abs(z);
  return a > 0 ? z * (magnitude / a) : C(0, 0);
}
void OriginOffset(const double* mi, const double* mq, const double* ii, const double* iq, int32_t n, double& oi,
                  double& oq) {
  oi = oq = 0;
  for (int32_t k = 0; k < n; ++k) {
    oi += mi[k] - ii[k];
    oq += mq[k] - iq[k];
  }
  if (n > 0) {
    oi /= n;
    oq /= n;
  }
}

}  // namespace

WlanSegment* DsssReceiver::MakeCckSegment(double start, int32_t type, int32_t k) {
  // Each symbol takes 4 values, 8 chips and 4 codes, so k = 10 asks for 40, 80 and 40.
  WlanSegment* s = list_.Create(start, type, 4 * k, 8 * k, 4 * k);
  if (s == nullptr) return nullptr;
  s->timeBase = spc_;
  s->length = 8 * k * spc_;
  EstimateTiming(*s, 4, 8 * k);
  KeepPhaseContinuity(*s, 4);
  ProcessCck(*s, k);
  return s;
}

void DsssReceiver::ProcessCck(WlanSegment& s, int32_t k) {
  const int32_t chips = 8 * k;
  Derotated(s.start, spc_, chips, s.phase, s.phaseIncrement);
  double power = 0;
  for (int32_t c = 0; c < chips; ++c) {
    s.chipMeasuredI[c] = wi_[size_t(c)];
    s.chipMeasuredQ[c] = wq_[size_t(c)];
    power += wi_[size_t(c)] * wi_[size_t(c)] + wq_[size_t(c)] * wq_[size_t(c)];
  }
  // The RMS over the whole segment is the amplitude of the ideal points; the measured values are
  // scaled by each symbol's own RMS instead.
  s.chipRms = s.referenceAmplitude = chips > 0 ? std::sqrt(power / chips) : 0;
  const double amp = s.chipRms;
  const bool full = s.signalType == kCck11M;

  // The ideal chain starts from the reference snapped to the diagonal.
  C idealRef(reference_.real() >= 0 ? kDiagonal : -kDiagonal, reference_.imag() >= 0 ? kDiagonal : -kDiagonal);
  // The measured chain starts from the unsnapped reference and then follows the measured chips.
  C ref = reference_;
  // The bit positions 1, 2, 4 and the chips (from 0) that carry each phase.
  static const int32_t kBits[3] = {1, 2, 4};
  for (int32_t m = 0; m < k; ++m) {
    C x[8];
    double p = 0;
    for (int32_t i = 0; i < 8; ++i) {
      x[i] = C(s.chipMeasuredI[8 * m + i], s.chipMeasuredQ[8 * m + i]);
      p += std::norm(x[i]);
    }
    const double symbolRms = std::sqrt(p / 8);
    C y[8];
    // Chips 3 and 6 are sent negated in the code word; undoing that lets the products below add up
    // in phase.
    for (int32_t i = 0; i < 8; ++i) y[i] = (i == 3 || i == 6) ? -x[i] : x[i];
    C term[3];
    int32_t q[3];
    for (int32_t b = 0; b < 3; ++b) {
      // Sums four products of chips that differ only in this bit, so the common phase and the
      // other two phases cancel. For bit value 1 the pairs are 0-1, 2-3, 4-5 and 6-7.
      term[b] = 0;
      for (int32_t i = 0; i < 8; ++i)
        if ((i & kBits[b]) == 0) term[b] += y[i] * std::conj(y[i + kBits[b]]);
      q[b] = Quarter(term[b]);
    }
    // Chip i holds phase b+2 when bit kBits[b] of i is 0.
    C common = 0;
    // Removing the decided phases lines up all eight chips. Chip 5 (binary 101) has only the bit
    // of value 2 clear, so only q[1] is taken off.
    for (int32_t i = 0; i < 8; ++i) {
      C z = y[i];
      for (int32_t b = 0; b < 3; ++b)
        if ((i & kBits[b]) == 0) z *= std::conj(Turn(q[b]));
      common += z;
    }
    // The common phase is sent as a difference, so it is measured against the last chip of the
    // symbol before.
    const C diff = common * std::conj(ref);
    const C values[4] = {Scaled(diff, symbolRms), Scaled(term[0], symbolRms), Scaled(term[1], symbolRms),
                         Scaled(term[2], symbolRms)};
    for (int32_t v = 0; v < 4; ++v) {
      s.measuredI[4 * m + v] = values[v].real();
      s.measuredQ[4 * m + v] = values[v].imag();
    }
    const int32_t qc = Quarter(diff);
    int8_t* code = s.codes + 4 * m;
    const int8_t dibit = DqpskDibit(qc);
    if (full) {
      code[0] = dibit;
      // 00 -> 0, 01 -> pi/2, 10 -> pi, 11 -> 3 pi/2.
      for (int32_t b = 0; b < 3; ++b) code[1 + b] = int8_t(q[b]);
    } else {
      // At 5.5 Mbit/s each code holds one bit. The first two split the dibit; the others are
      // signs, as the first phase is then only a quarter turn either way and the third 0 or a half
      // turn.
      code[0] = int8_t(dibit >> 1);
      code[1] = int8_t(dibit & 1);
      code[2] = term[0].imag() < 0 ? 1 : 0;
      code[3] = term[2].real() < 0 ? 1 : 0;
    }
    // Ideal code word of the decided phases.
    int32_t iq2 = q[0], iq3 = q[1], iq4 = q[2];
    if (!full) {
      // Rebuilt from the decided bits, not from q, so the ideal word is one that 5.5 Mbit/s can
      // send: code[2] = 1 gives -j.
      iq2 = code[2] ? 3 : 1;
      iq3 = 0;
      iq4 = code[3] ? 2 : 0;
    }
    const int32_t idealQ[3] = {iq2, iq3, iq4};
    // The turns accumulate, so a wrong decision also turns the ideal chips of later symbols.
    idealRef *= Turn(qc);
    for (int32_t i = 0; i < 8; ++i) {
      C z = idealRef * amp;
      for (int32_t b = 0; b < 3; ++b)
        if ((i & kBits[b]) == 0) z *= Turn(idealQ[b]);
      if (i == 3 || i == 6) z = -z;
      s.chipIdealI[8 * m + i] = z.real();
      s.chipIdealQ[8 * m + i] = z.imag();
    }
    const C idealValues[4] = {Turn(qc) * amp, Turn(iq2) * amp, Turn(iq3) * amp, Turn(iq4) * amp};
    for (int32_t v = 0; v < 4; ++v) {
      s.idealI[4 * m + v] = idealValues[v].real();
      s.idealQ[4 * m + v] = idealValues[v].imag();
    }
    // All three bits of chip 7 are set, so it carries the common phase alone and can serve as the
    // next reference.
    ref = x[7];
  }
  OriginOffset(s.chipMeasuredI, s.chipMeasuredQ, s.chipIdealI, s.chipIdealQ, chips, s.originI, s.originQ);
  for (int32_t c = 0; c < chips; ++c) {
    s.chipMeasuredI[c] -= s.originI;
    s.chipMeasuredQ[c] -= s.originQ;
  }
  if (counter_ >= 0) {
    // The odd symbols of the packet carry an extra half turn.
    for (int32_t m = 0; m < k; ++m) {
      // Flipping both bits of the dibit is a half turn: 00 becomes 11 and 01 becomes 10. Parity
      // runs over the packet, hence counter_ + m.
      if (((counter_ + m) & 1) == 0) continue;
      if (full)
        s.codes[4 * m] = int8_t(s.codes[4 * m] ^ 3);
      else
        s.codes[4 * m] ^= 1, s.codes[4 * m + 1] ^= 1;
    }
    counter_ += k;
  }
  // Handing on the ideal chip keeps this segment's noise out of the next one's first phase
  // difference.
  if (chips > 0) reference_ = C(s.chipIdealI[chips - 1], s.chipIdealQ[chips - 1]);
}

WlanSegment* DsssReceiver::MakePbccSegment(double start, int32_t type, int32_t k) {
  // PBCC has one value and one code per symbol and no chips.
  WlanSegment* s = list_.Create(start, type, k, 0, k);
  if (s == nullptr) return nullptr;
  const double T = type == kPbcc33M ? pbcc33_ : spc_;
  const int32_t order = type == kPbcc5_5M ? 2 : (type == kPbcc11M ? 4 : 8);
  s->timeBase = T;
  s->length = k * T;
  EstimateTiming(*s, order, k);
  KeepPhaseContinuity(*s, order);
  ProcessPbcc(*s, k, order);
  return s;
}

void DsssReceiver::ProcessPbcc(WlanSegment& s, int32_t k, int32_t order) {
  Derotated(s.start, s.timeBase, k, s.phase, s.phaseIncrement);
  double power = 0;
  for (int32_t m = 0; m < k; ++m) {
    s.measuredI[m] = wi_[size_t(m)];
    s.measuredQ[m] = wq_[size_t(m)];
    power += wi_[size_t(m)] * wi_[size_t(m)] + wq_[size_t(m)] * wq_[size_t(m)];
  }
  const double rms = k > 0 ? std::sqrt(power / k) : 0;
  s.referenceAmplitude = s.chipRms = rms;
  // The share per axis of a diagonal point, so that its length equals rms.
  const double a = rms * kDiagonal;
  static const int8_t kCovered[8] = {6, 3, 7, 0, 4, 1, 5, 2};
  // The covered table is this one moved on by two sectors, a quarter turn: covered sector 2 has
  // the code of uncovered sector 0.
  static const int8_t kUncovered[8] = {7, 0, 4, 1, 5, 2, 6, 3};
  for (int32_t m = 0; m < k; ++m) {
    const double I = s.measuredI[m], Q = s.measuredQ[m];
    const bool counted = counter_ >= 0;
    bool c = lastCover_;
    if (counted) {
      // The cover repeats every 256 symbols, so counter 256 reads entry 0 again. The last value is
      // kept for 8PSK segments that have no count.
      c = tables_.pbccCover[size_t(counter_ & 255)] != 0;
      ++counter_;
      lastCover_ = c;
    }
    int8_t code = 0;
    double ii = 0, iq = 0;
    if (order == 2) {
      // Without a count the cover is unknown, so the ideal point is the nearest of four diagonals
      // and the sign of Q alone gives the code.
      if (!counted) {
        ii = I >= 0 ? a : -a;
        iq = Q >= 0 ? a : -a;
        code = Q < 0 ? 1 : 0;
      } else if (c) {
        // Covered BPSK points lie on the falling diagonal, so I = Q divides them: (1, -1) gives
        // code 1. Uncovered points lie on the rising one.
        const bool up = I >= Q;
        code = up ? 1 : 0;
        ii = up ? a : -a;
        iq = up ? -a : a;
      } else {
        const bool up = I >= -Q;
        code = up ? 0 : 1;
        ii = iq = up ? a : -a;
      }
    } else if (order == 4) {
      // w is the bit set by the sign of I, and w ^ 3 the one set by Q; the cover swaps them. With
      // I >= 0 and Q < 0 the code is 1 uncovered and 2 covered.
      const int32_t w = (counted && c) ? 2 : 1;
      code = int8_t(I >= 0 ? w : 0);
      ii = I >= 0 ? a : -a;
      if (Q >= 0) code = int8_t(code | (w ^ 3));
      iq = Q >= 0 ? a : -a;
    } else {
      // The points are turned before the split into eight sectors, so that sector n stands for the
      // ideal point at n times 45 degrees.
      const double u = tables_.cos8 * I - tables_.sin8 * Q;
      const double v = tables_.cos8 * Q + tables_.sin8 * I;
      double angle = std::atan2(v, u);
      if (angle < 0) angle += 2 * M_PI;
      // A tiny negative angle plus 2 pi can round to exactly 2 pi, which would give sector 8,
      // beyond the tables.
      const int32_t sector = std::min(int32_t(angle / (M_PI / 4)), 7);
      const double phi = sector * M_PI / 4;
      if (sector & 1) {
        ii = std::cos(phi) >= 0 ? a : -a;
        iq = std::sin(phi) >= 0 ? a : -a;
      } else {
        // Rounding makes the axis points exact, as a cosine of 90 degrees is not quite 0 in
        // floating point.
        ii = rms * std::round(std::cos(phi));
        iq = rms * std::round(std::sin(phi));
      }
      code = (c ? kCovered : kUncovered)[sector];
    }
    s.codes[m] = code;
    s.idealI[m] = ii;
    s.idealQ[m] = iq;
  }
  OriginOffset(s.measuredI, s.measuredQ, s.idealI, s.idealQ, k, s.originI, s.originQ);
  for (int32_t m = 0; m < k; ++m) {
    s.measuredI[m] -= s.originI;
    s.measuredQ[m] -= s.originQ;
  }
}

}  // namespace fsp::wlan
