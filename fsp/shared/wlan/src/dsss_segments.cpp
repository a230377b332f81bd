// DSSS segments (preambles, headers, 1 and 2 Mbit/s payloads): chips,
// Barker despreading, differential decisions, ideal signals, origin offset.

#include <cmath>

#include "fsp/shared/wlan/dsss_receiver.h"

namespace fsp::wlan {

namespace {

// Creates a DSSS segment and fills in its chips, symbols, decisions and ideal signal.
// MakeDsssSegment settles the timing and then the phase, and ProcessDsss relies on both to take
// the carrier rotation out of the samples. Despreading gives the symbols, phase steps between
// neighbours give the codes, and the ideal symbols are spread again to compare them with the
// measured chips.
constexpr double kDiagonal = 0.7071067811865;

double Rms(const double* i, const double* q, int32_t n) {
  double p = 0;
  for (int32_t k = 0; k < n; ++k) p += i[k] * i[k] + q[k] * q[k];
  return n > 0 ? std::sqrt(p / n) : 0;
}

// The dibit of a phase step: 00 near 0, 01 near +90, 11 near 180, 10 near -90 degrees.
int8_t Dibit(double re, double im) {
  // The larger component decides, and a tie goes to the real axis: (-3, 2) gives 3.
  if (std::abs(re) >= std::abs(im)) return re >= 0 ? 0 : 3;
  return im > 0 ? 1 : 2;
}

}  // namespace

// Here k counts symbols of 11 chips each. Returns null if the list cannot create the segment.
WlanSegment* DsssReceiver::MakeDsssSegment(double start, int32_t type, int32_t k) {
  WlanSegment* s = list_.Create(start, type, k, 11 * k, k);
  if (s == nullptr) return nullptr;
  s->timeBase = spc_;
  s->length = 11 * k * spc_;
  const int32_t order = (type == kDsssShortHeader || type == kDsss2M) ? 4 : 2;
  EstimateTiming(*s, order, 11 * k);
  KeepPhaseContinuity(*s, order);
  ProcessDsss(*s, k, order);
  return s;
}

void DsssReceiver::ProcessDsss(WlanSegment& s, int32_t k, int32_t order) {
  // One symbol more than the segment holds, since the first decision needs a predecessor. The
  // phase is set back by 11 increments so that it equals s.phase at the segment's first chip.
  const int32_t n = 11 * (k + 1);
  Derotated(s.start - 11 * spc_, spc_, n, s.phase - 11 * s.phaseIncrement, s.phaseIncrement);
  const double* xi = wi_.data();
  const double* xq = wq_.data();
  for (int32_t c = 0; c < 11 * k; ++c) {
    s.chipMeasuredI[c] = xi[11 + c];
    s.chipMeasuredQ[c] = xq[11 + c];
  }
  s.chipRms = Rms(s.chipMeasuredI, s.chipMeasuredQ, 11 * k);

  // Barker despreading of the symbol before the segment and its k symbols.
  std::complex<double> previous;
  for (int32_t m = 0; m <= k; ++m) {
    double si = 0, sq = 0;
    for (int32_t j = 0; j < 11; ++j) {
      si += tables_.barker[size_t(j)] * xi[11 * m + j];
      sq += tables_.barker[size_t(j)] * xq[11 * m + j];
    }
    const std::complex<double> x(si, sq);
    if (m > 0) {
      // The angle of this product is the phase step from the previous symbol, free of any constant
      // carrier phase.
      const std::complex<double> z = x * std::conj(previous);
      s.codes[m - 1] = order == 4 ? Dibit(z.real(), z.imag()) : int8_t(z.real() < 0 ? 1 : 0);
      s.measuredI[m - 1] = si / 11;
      s.measuredQ[m - 1] = sq / 11;
    }
    previous = x;
  }
  // The first decision compares with a symbol from before the preamble, so the known pattern bit
  // replaces it.
  if (s.signalType == kDsssLongPreamble) s.codes[0] = int8_t(tables_.longPattern[0]);
  if (s.signalType == kDsssShortPreamble) s.codes[0] = int8_t(tables_.shortPattern[0]);
  s.referenceAmplitude = Rms(s.measuredI, s.measuredQ, k);

  // Each axis gets 0.7071 of the RMS, so an ideal symbol has the measured RMS as its magnitude.
  const double a = s.referenceAmplitude * kDiagonal;
  for (int32_t m = 0; m < k; ++m) {
    double ii, iq;
    if (order == 4) {
      ii = s.measuredI[m] >= 0 ? a : -a;
      iq = s.measuredQ[m] >= 0 ? a : -a;
    } else {
      // Two-phase symbols lie on the diagonal, so the sign of I + Q picks 45 or 225 degrees.
      ii = iq = (s.measuredI[m] + s.measuredQ[m] >= 0) ? a : -a;
    }
    s.idealI[m] = ii;
    s.idealQ[m] = iq;
    for (int32_t j = 0; j < 11; ++j) {
      s.chipIdealI[11 * m + j] = tables_.barker[size_t(j)] * ii;
      s.chipIdealQ[11 * m + j] = tables_.barker[size_t(j)] * iq;
    }
  }

  // Origin offset: the mean of measured minus ideal chips, taken out of the chips.
  const int32_t chips = 11 * k;
  // Only the chips are corrected; chipRms and the measured symbols were computed earlier and still
  // contain the offset.
  double oi = 0, oq = 0;
  for (int32_t c = 0; c < chips; ++c) {
    oi += s.chipMeasuredI[c] - s.chipIdealI[c];
    oq += s.chipMeasuredQ[c] - s.chipIdealQ[c];
  }
  if (chips > 0) {
    oi /= chips;
    oq /= chips;
  }
  s.originI = oi;
  s.originQ = oq;
  for (int32_t c = 0; c < chips; ++c) {
    s.chipMeasuredI[c] -= oi;
    s.chipMeasuredQ[c] -= oq;
  }
}

}  // namespace fsp::wlan
