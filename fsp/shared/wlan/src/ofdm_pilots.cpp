// Pilots of the OFDM symbols with their expected signs, the hard decisions
// on the data tones, the clipping of impulsive tones and the timing and
// phase estimate of a data symbol.

#include <algorithm>
#include <cmath>
#include <complex>

#include "fsp/shared/wlan/ofdm_receiver.h"

namespace fsp::wlan {

namespace {

// Turns the spectrum of one OFDM symbol into decisions and the quantities that correct it. The
// pilot pattern supplies positions and expected signs both for collecting the received pilots and
// for building the ideal symbol; the collected pilots can then set the limit for clipping, and
// measured and ideal spectra together give a phase and its slope. Signs depend on the receiver's
// symbol index and pilot row base, so both must be set first. Spectra come in natural order, with
// positive offsets first, or in shifted order, with the centre at bin 64; the shifted flag must
// match the arrays passed.
constexpr int32_t kGray2[4] = {0, 1, 3, 2};
constexpr int32_t kGray3[8] = {0, 1, 3, 2, 6, 7, 5, 4};
constexpr double kQpsk = 0.7071067811865;
constexpr double kInvRoot10 = 0.31622776601683794;
constexpr double kInvRoot42 = 0.1543033499620919;
// Bin without a data decision; real decisions run from 0 to 63.
constexpr int8_t kNoDecision = -1;  // byte 255

bool IsSignalField(int32_t type) { return type == kOfdmSignal || type == kHtSig1 || type == kHtSig2; }

// Signal fields are sent in another carrier layout than the data of the same packet, so the mode
// is mapped before any table lookup.
int32_t FieldMode(const WlanSegment& s) {
  return IsSignalField(s.signalType) ? OfdmTables::SignalMode(s.packetMode) : s.packetMode;
}

// Modes in which the upper half of the carriers is turned by 90 degrees against the lower half.
bool BothHalves(int32_t mode) { return mode == 1 || mode == 5 || mode == 6; }

}  // namespace

int32_t OfdmDecideQamAxis(double x, double unit, int32_t levels) {
  // Level i covers [2i - L, 2i - L + 2) units; beyond the outer levels the
  // outer level, a value on a boundary the upper level.
  const double v = x / unit + levels;
  // The negated test also sends NaN to level 0. Both limits are checked before the cast, which is
  // undefined for values outside the integer range. With 4 levels and unit 1, x = 0.5 gives v =
  // 4.5 and level 2.
  if (!(v >= 0)) return 0;
  if (v >= 2 * levels) return levels - 1;
  return int32_t(v) >> 1;
}

// Returns the number of pilots, at most 8; either output pointer may be null. The sign is +1 where
// the table value equals the symbol's polarity and -1 elsewhere.
int32_t OfdmReceiver::PilotPattern(const WlanSegment& s, int32_t symbol, int32_t stream, bool shifted,
                                   int32_t* positions, int32_t* signs) const {
  const int32_t mode = FieldMode(s);
  const OfdmTables::Mode& t = tables_.ModeTables(mode);
  const bool forty = mode == 5;
  const int32_t period = forty ? 6 : 4;
  int32_t row = 0, start = 0;
  if (mode >= 4) {
    // A stream of -1, as signal fields carry, counts as stream 0. Modes below 4 keep row 0 and
    // start 0, so their pattern does not rotate from symbol to symbol.
    row = std::clamp(pilotRowBase_ + std::max(stream, 0), 0, 9);
    start = ((symbol % period) + period) % period;
  }
  int32_t offset = 1;
  if (s.packetFormat == 1) offset = 3;
  if (s.packetFormat == 2) offset = 2;
  // The polarity sequence repeats after 127 symbols, and the double modulo keeps the index
  // non-negative. Symbol 125 with offset 3 reads entry 1.
  const int32_t polarity = tables_.Polarity(((symbol + offset) % 127 + 127) % 127);
  int32_t n = 0;
  for (; n < 8 && t.pilotBins[size_t(n)] != 0; ++n) {
    const int32_t bin = t.pilotBins[size_t(n)];
    const int32_t e = (start + n) % period;
    const int32_t value = forty ? OfdmTables::PilotValue40(row, e) : OfdmTables::PilotValue20(row, e);
    // Adding 64 modulo 128 swaps the halves: natural bin 120, offset -8, becomes bin 56.
    if (positions != nullptr) positions[n] = shifted ? (bin + 64) % 128 : bin;
    if (signs != nullptr) signs[n] = value == polarity ? 1 : -1;
  }
  return n;
}

// Removes the expected signs, then lines each pilot up with the running sum of those before it, so
// that a wrong sign does not cancel the sum.
int32_t OfdmReceiver::CollectPilots(const WlanSegment& s, const double* I, const double* Q, double* outI,
                                    double* outQ, bool shifted) const {
  int32_t pos[8], sign[8];
  const int32_t n = PilotPattern(s, symbolIndex_, s.txStream, shifted, pos, sign);
  const int32_t turn = (s.packetMode == 5 && !IsSignalField(s.signalType)) ? 3 : 4;
  double si = 0, sq = 0;
  int32_t flips = 0;
  for (int32_t j = 0; j < n; ++j) {
    double vi = sign[j] * I[pos[j]], vq = sign[j] * Q[pos[j]];
    // The upper half carries a 90 degree turn, so the sum is turned back by 90 degrees before
    // lower pilots are compared with it.
    if (j == turn) {
      // The pilots from here on lie in the lower 20 MHz channel.
      const double a = si;
      si = sq;
      sq = -a;
    }
    if (j > 0 && vi * si + vq * sq < 0) {
      vi = -vi, vq = -vq;
      ++flips;
    }
    outI[j] = vi, outQ[j] = vq;
    si += vi, sq += vq;
  }
  // The first pilot sets the direction, so it may be the wrong one itself. If it alone is inverted
  // among four, three flips result and negating all restores the majority; a tie is left as it is.
  if (2 * flips > n)
    for (int32_t j = 0; j < n; ++j) outI[j] = -outI[j], outQ[j] = -outQ[j];
  return n;
}

// Writes the nearest ideal point of each pilot and data tone and the decided bits, and returns the
// summed ideal power. Arrays hold 128 bins, and other bins stay zero with no decision.
double OfdmReceiver::DecideSymbol(const WlanSegment& s, bool shifted, double* idealI, double* idealQ,
                                  int8_t* bytes) const {
  const int32_t mode = FieldMode(s);
  const OfdmTables::Mode& t = tables_.ModeTables(mode);
  const int8_t* map = shifted ? t.kindMap.data() : t.kindMapNatural.data();
  const int32_t type = s.signalType;
  const double* Y[2] = {s.measuredI, s.measuredQ};
  int32_t pos[8], sign[8];
  const int32_t n = PilotPattern(s, symbolIndex_, s.txStream, shifted, pos, sign);
  std::fill(bytes, bytes + 128, kNoDecision);
  std::fill(idealI, idealI + 128, 0.0);
  std::fill(idealQ, idealQ + 128, 0.0);
  double total = 0, pilotPower = 0;
  for (int32_t j = 0; j < n; ++j) {
    idealI[pos[j]] = sign[j];
    total += 1;
    pilotPower += Y[0][pos[j]] * Y[0][pos[j]] + Y[1][pos[j]] * Y[1][pos[j]];
  }
  const bool qam16 = type == 20 || type == 21, qam64 = type == 22 || type == 23;
  double unit = 1;
  // QAM levels need an amplitude scale, taken from the mean pilot power; the other modulations
  // decide on signs alone. With pilots of amplitude 1, 16-QAM and x = 0.5 give v = 5.58, level 2
  // and the ideal value 0.316.
  if ((qam16 || qam64) && n > 0) unit = std::sqrt(pilotPower / n) * (qam16 ? kInvRoot10 : kInvRoot42);
  const bool turned = BothHalves(mode);
  auto upper = [&](int32_t k) { return shifted ? k >= 64 : k < 64; };
  int32_t lastData = -1;
  for (int32_t k = 0; k < 128; ++k) {
    const bool turn = turned && upper(k);
    if (map[k] == OfdmTables::kPilot) {
      if (turn) {
        // (a, b) stored as (-b, a).
        idealQ[k] = idealI[k];
        idealI[k] = 0;
      }
      continue;
    }
    if (map[k] != OfdmTables::kData) continue;
    lastData = k;
    double x = Y[0][k], y = Y[1][k];
    // Undoes the turn of the upper half, (x, y) to (y, -x), so that one set of decision rules
    // serves both halves. The ideal point is turned again when stored.
    if (turn) {
      const double a = x;
      x = y;
      y = -a;
    }
    double a = 0, b = 0;
    int32_t byte = 0;
    if (qam64 || qam16) {
      const int32_t levels = qam64 ? 8 : 4;
      const int32_t li = OfdmDecideQamAxis(x, unit, levels), lq = OfdmDecideQamAxis(y, unit, levels);
      const double scale = qam64 ? kInvRoot42 : kInvRoot10;
      a = (2 * li - (levels - 1)) * scale;
      b = (2 * lq - (levels - 1)) * scale;
      byte = qam64 ? 8 * kGray3[li] + kGray3[lq] : 4 * kGray2[li] + kGray2[lq];
      total += a * a + b * b;
    } else if (type == 18 || type == 19) {
      a = x >= 0 ? kQpsk : -kQpsk;
      b = y >= 0 ? kQpsk : -kQpsk;
      byte = 2 * (x >= 0) + (y >= 0);
      total += 1;
    } else if (type == kHtSig1 || type == kHtSig2) {
      b = y >= 0 ? 1 : -1;
      byte = y >= 0;
      total += 1;
    } else {
      a = x >= 0 ? 1 : -1;
      byte = x >= 0;
      total += 1;
    }
    if (turn) {
      idealI[k] = -b;
      idealQ[k] = a;
    } else {
      idealI[k] = a;
      idealQ[k] = b;
    }
    bytes[k] = int8_t(byte);
  }
  // Zero power on the last data tone marks the whole symbol as empty. Sign decisions would
  // otherwise read zeros as positive and report bits.
  const bool silent =
      lastData >= 0 && !(Y[0][lastData] * Y[0][lastData] + Y[1][lastData] * Y[1][lastData] > 0);
  if (silent) {
    std::fill(bytes, bytes + 128, kNoDecision);
    std::fill(idealI, idealI + 128, 0.0);
    std::fill(idealQ, idealQ + 128, 0.0);
    return 0;
  }
  return total;
}

// Limits each tone to three times the trimmed mean of the pilot powers, keeping its phase. Pilot
// powers 1, 1, 1 and 9 give T = 3, since the 9 and one 1 are dropped; a tone of power 12 is then
// halved in amplitude.
void OfdmReceiver::ClipCarriers(WlanSegment& s, const double* pilotI, const double* pilotQ, int32_t n) {
  if (n < 4) return;
  double sum = 0, lo = 0, hi = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double p = pilotI[j] * pilotI[j] + pilotQ[j] * pilotQ[j];
    sum += p;
    lo = j == 0 ? p : std::min(lo, p);
    hi = j == 0 ? p : std::max(hi, p);
  }
  constexpr double kClipFactor = 3.0;
  const double T = (sum - hi - lo) * kClipFactor / (n - 2);
  for (int32_t k = 0; k < s.firstCount; ++k) {
    const double p = s.measuredI[k] * s.measuredI[k] + s.measuredQ[k] * s.measuredQ[k];
    if (p > T) {
      const double g = std::sqrt(T / p);
      s.measuredI[k] *= g;
      s.measuredQ[k] *= g;
    }
  }
}

// Weighted straight-line fit of phase over bin number, with the slope in radians per bin about the
// channel centre c. Both spectra must be in shifted order to match kindMap. Phases are not
// unwrapped, so they should stay well inside half a turn.
void OfdmReceiver::DataPhaseSlope(int32_t mode, const double* measuredI, const double* measuredQ,
                                  const double* idealI, const double* idealQ, double& meanPhase,
                                  double& slope) const {
  int32_t c = 64;
  if (mode == 3 || mode == 8) c = 32;
  if (mode == 2 || mode == 7) c = 96;
  const int8_t* map = tables_.ModeTables(mode).kindMap.data();
  std::array<double, 128> e{}, w{}, a{};
  std::array<bool, 128> used{};
  double sumE = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < 128; ++i) {
    const std::complex<double> X(idealI[i], idealQ[i]), Y(measuredI[i], measuredQ[i]);
    // Undecided bins have a zero ideal value and drop out here, so an empty symbol yields zero for
    // both results.
    if (map[i] == 0 || X == 0.0 || Y == 0.0) continue;
    used[size_t(i)] = true;
    e[size_t(i)] = std::norm(Y - X);
    w[size_t(i)] = std::abs(Y);
    a[size_t(i)] = std::arg(Y * std::conj(X));
    sumE += e[size_t(i)];
    ++n;
  }
  double sw = 0, swa = 0;
  for (int32_t i = 0; i < 128; ++i) {
    if (!used[size_t(i)]) continue;
    // Tones with more than twice the mean squared error lose their weight: errors 1, 1, 1 and 9
    // have mean 3, so the 9 is ignored.
    if (e[size_t(i)] > 2 * sumE / n) w[size_t(i)] = 0;
    sw += w[size_t(i)];
    swa += w[size_t(i)] * a[size_t(i)];
  }
  meanPhase = slope = 0;
  if (!(sw > 0)) return;
  meanPhase = swa / sw;
  double num = 0, den = 0;
  for (int32_t i = 0; i < 128; ++i) {
    if (!used[size_t(i)]) continue;
    num += w[size_t(i)] * (a[size_t(i)] - meanPhase) * (i - c);
    den += w[size_t(i)] * (i - c) * (i - c);
  }
  slope = den > 0 ? num / den : 0.0;
}

// Lists the occupied bins, or the empty ones if wanted is false, each multiplied by stride. The
// output needs room for up to 128 entries.
int32_t OfdmListCarriers(const int8_t* map, bool wanted, int32_t stride, int32_t* indices) {
  int32_t n = 0;
  for (int32_t i = 0; i < 128; ++i)
    if ((map[i] != 0) == wanted) indices[n++] = i * stride;
  return n;
}

}  // namespace fsp::wlan
