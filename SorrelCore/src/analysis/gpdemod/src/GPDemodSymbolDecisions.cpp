// The symbol decisions of the decoder and its helpers on symbol sequences.
#include "sorrel/GPDemodSymbolDecoder.h"

#include "SymbolMaps.h"
#include "sorrel/DSPUtils.h"

#include <cmath>
#include <numbers>

namespace Sorrel {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// A grid index clamped to 0 .. last (the 16-bit truncation of the ceiling).
int GridIndex(double position, int last) {
  const double c = std::ceil(position);
  // The negated comparison also sends NaN to 0, which a plain c <= 0 would let through to the
  // cast. Both limits are applied first, so the cast only sees a value between them.
  if (!(c > 0)) return 0;
  if (c > last) return last;
  return static_cast<short>(c);
}

}  // namespace

// Picks the decision routine by type. The routines index m_map without checks of their own, so the
// length test here must come first; when it fails, both outputs keep their old contents. Only
// OQPSK writes symbols2.
void GPDemodSymbolDecoder::SymbolDeMapping(VecInt16& symbols, VecInt16& symbols2, const VecCplx32& in,
                                           float amplitude, GPModulationTypeTag type) {
  if (m_map == nullptr || m_mapLength < SymbolMaps::MapSize(type)) return;
  switch (type) {
    case GP_QPSK:
    case GP_PI4_DQPSK:
      NPSKDecoder(symbols, in, 2);
      break;
    case GP_8PSK:
    case GP_D8PSK:
      NPSKDecoder(symbols, in, 3);
      break;
    case GP_BPSK:
      NPSKDecoder(symbols, in, 1);
      break;
    case GP_OQPSK:
      OQPSKDecoder(symbols, symbols2, in);
      break;
    case GP_16QAM:
      NQAMDecoder(symbols, in, 4, amplitude);
      break;
    case GP_32QAM:
      NQAMDecoder(symbols, in, 5, amplitude);
      break;
    case GP_64QAM:
      NQAMDecoder(symbols, in, 6, amplitude);
      break;
    case GP_256QAM:
      NQAMDecoder(symbols, in, 8, amplitude);
      break;
    case GP_MSK:
      MSKDecoder(symbols, in);
      break;
    case GP_GFSK:
    case GP_FSK:
      FSKDecoder(symbols, in, 2);
      break;
    case GP_4FSK:
      FSKDecoder(symbols, in, 4);
      break;
    default:
      break;
  }
}

// Cuts the circle into 2^bits equal sectors, counted anticlockwise, and reads the map at the
// sector's number. With four sectors, a phase of -100 degrees becomes 260, falls in sector 2 and
// gives m_map[2]. The phases go through the member m_phase, which is overwritten on each call.
void GPDemodSymbolDecoder::NPSKDecoder(VecInt16& out, const VecCplx32& in, int bits) {
  const int n = in.GetSize();
  m_phase.Create(n);
  if (n > 0) DSPUtils::Phase(m_phase, in);
  out.Create(n);
  if (bits == 1) {
    for (int i = 0; i < n; ++i) {
      // Two points split at the imaginary axis: the right half plane is position 0, the left half
      // position 1.
      const float phi = m_phase[i];
      out[i] = phi >= kPi / 2 || phi < -kPi / 2 ? m_map[1] : m_map[0];
    }
    return;
  }
  const int m = 1 << bits;
  const float s = kTwoPi / static_cast<float>(m);
  for (int i = 0; i < n; ++i) {
    float phi = m_phase[i];
    // Eight points lie on multiples of 45 degrees, so half a sector is added to put phase 0 in the
    // middle of sector 0. Four points need no offset because they lie on the diagonals.
    if (bits == 3) phi += s / 2;
    if (phi < 0) phi += kTwoPi;
    if (phi >= kTwoPi) phi -= kTwoPi;
    // Float sums of s can leave the last upper edge slightly below a full turn; a phase in that
    // gap matches no sector and keeps this last one.
    int k = m - 1;
    float lower = 0;
    for (int j = 0; j < m; ++j) {
      const float upper = lower + s;
      if (lower <= phi && phi < upper) {
        k = j;
        break;
      }
      lower = upper;
    }
    out[i] = m_map[k];
  }
}

// Decides twice: once on the samples as they are, once with the real part taken one sample later,
// for the case that the two parts are staggered the other way. The second result is one symbol
// shorter.
void GPDemodSymbolDecoder::OQPSKDecoder(VecInt16& symbols, VecInt16& symbols2, const VecCplx32& in) {
  NPSKDecoder(symbols, in, 2);
  const int n = in.GetSize();
  VecCplx32 staggered;
  staggered.Create(n > 1 ? n - 1 : 0);
  for (int k = 0; k + 1 < n; ++k) staggered[k] = Cplx32{in[k + 1].re, in[k].im};
  NPSKDecoder(symbols2, staggered, 2);
}

void GPDemodSymbolDecoder::NQAMDecoder(VecInt16& out, const VecCplx32& in, int bits, float amplitude) const {
  const int n = in.GetSize();
  // Side of the square whose corners lie at distance amplitude from the origin.
  const float a = amplitude * 1.4142135f;
  if (bits % 2 == 0) {
    const int l = 1 << (bits / 2);
    const float s = a / static_cast<float>(l - 1);
    const float o = static_cast<float>(l / 2 - 1) * s;
    out.Create(n);
    for (int i = 0; i < n; ++i) {
      // For 16QAM the levels are -1.5s, -0.5s, 0.5s and 1.5s and o is s, so the positions -0.5,
      // 0.5, 1.5 and 2.5 round up to 0, 1, 2 and 3.
      const int col = GridIndex((o + in[i].re) / s, l - 1);
      const int row = GridIndex((o + in[i].im) / s, l - 1);
      // Rows count upwards from the lowest imaginary part, while the map starts with its top row,
      // hence the flip.
      out[i] = m_map[col + l * (l - 1 - row)];
    }
    return;
  }
  if (bits != 5) {
    out.Create(n);
    return;
  }
  const float s = a * 0.2f;
  const float o = 2 * s;
  out.Create(n);
  for (int i = 0; i < n; ++i) {
    int col = GridIndex((o + in[i].re) / s, 5);
    const int row = GridIndex((o + in[i].im) / s, 5);
    // The four corners of the 6 x 6 grid are not points, so a sample there moves sideways to the
    // neighbouring column.
    if (row == 0 || row == 5) {
      if (col == 0) col = 1;
      if (col == 5) col = 4;
    }
    out[i] = m_map[col + 6 * (5 - row)];
  }
}

void GPDemodSymbolDecoder::MSKDecoder(VecInt16& out, const VecCplx32& in) {
  const int n = in.GetSize();
  m_phase.Create(n);
  if (n > 0) DSPUtils::Phase(m_phase, in);
  out.Create(n > 1 ? n - 1 : 0);
  for (int k = 0; k + 1 < n; ++k) {
    float d = m_phase[k + 1] - m_phase[k];
    // Brings the step back to within half a turn: from 3.0 to -3.0 radians the difference is -6.0,
    // which becomes about 0.28, a small forward step that gives m_map[1].
    if (d < -kPi) d += kTwoPi;
    if (d > kPi) d -= kTwoPi;
    out[k] = d >= 0 ? m_map[1] : m_map[0];
  }
}

void GPDemodSymbolDecoder::FSKDecoder(VecInt16& out, const VecCplx32& in, int) const {
  const int n = in.GetSize();
  out.Create(n > 1 ? n - 1 : 0);
  for (int k = 0; k + 1 < n; ++k) out[k] = in[k].re < 0 ? m_map[0] : m_map[1];
}

void GPDemodSymbolDecoder::SymbolDifference(VecCplx32& out, const VecCplx32& in) {
  const VecCplx32 source = in;
  const int n = source.GetSize();
  out.Create(n > 1 ? n - 1 : 0);
  for (int k = 0; k + 1 < n; ++k) {
    const Cplx32 a = source[k + 1], b = source[k];
    // Product of the sample and the conjugate of the one before it: its phase is the phase step.
    // From 1 to i the result is i, a step of 90 degrees.
    out[k] = Cplx32{a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im};
  }
}

void GPDemodSymbolDecoder::Shift(VecCplx32& out, const VecCplx32& in, float f) {
  if (in.GetSize() == 0) {
    out.Create(0);
    return;
  }
  double theta = std::atan2(in[0].im, in[0].re);
  if (theta < 0) theta += 2 * std::numbers::pi;
  // A negative frequency is raised by one whole cycle, so Decode's -0.125 is passed on as 0.875.
  const double frequency = f < 0 ? f + 1.0 : f;
  DSPUtils::ShiftFreq(out, in, frequency, theta);
}

void GPDemodSymbolDecoder::DifferentialDataDecoder(VecInt16& out, const VecInt16& in, int initial) {
  const VecInt16 source = in;
  const int n = source.GetSize();
  out.Create(n + 1);
  out[0] = static_cast<short>(initial);
  // Each output is the exclusive or of the previous output and the input, so the result is one
  // longer than the input. Starting at 0, the input 1, 0, 1 gives 0, 1, 1, 0; starting at 1
  // inverts every bit.
  for (int k = 0; k < n; ++k) out[k + 1] = out[k] != source[k] ? 1 : 0;
}

}  // namespace Sorrel
