// The reverse-link analysis: pilot search through the scrambling table
// (predicted from the previous analysis, or blind), slot tuning on the pilot
// section, the coherence test, and the half slots' despreading and channel
// detection (data, ACK, RRI, DRC). Positions are in input samples, d samples
// per chip; chips are read from the interpolated record.

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "forward_tuning.h"
#include "fsp/shared/cdma/spreading_codes.h"
#include "fsp/iq_routines.h"
#include "links.h"
#include "record_access.h"
#include "reverse_channels.h"
#include "symbol_estimation.h"

namespace qvfsp1xevdo {

namespace {

constexpr double kMargin = 256.0;
constexpr int32_t kSlotChips = 2048;
constexpr int32_t kSection = 256;  // correlation length; the RRI section at a slot's start
constexpr int32_t kPilotChips = kSlotChips - kSection;
// Tuning parameters (the profile's defaults).
constexpr double kPilotCoherence = 200.0;
constexpr double kDetection = 0.1;
constexpr double kPeakToMean = 20.0;


struct Pilot {
  double position;
  int32_t index;  // PN index of the chip at the position
};

struct SlotFit {
  double position, phase, omega;
};

// Symbols of one code of a spreading factor as BPSK points.
SymbolPoints CodePoints(const ComplexArray<1024>& symbols, int32_t perCode, int32_t code, int32_t first,
                        int32_t count) {
  SymbolPoints p;
  p.Resize(count);
  for (int32_t s = 0; s < count; ++s) {
    p.mRe[s] = symbols.re[code * perCode + first + s];
    p.mIm[s] = symbols.im[code * perCode + first + s];
  }
  return p;
}

class ReverseLink {
 public:
  ReverseLink(const LinkInput& in)
      : in_(in), access_(in.interpolated, in.values), d_(in.values.samplesPerChip), n_(in.samples),
        s_(*in.scrambling) {}

  int32_t Run(HalfSlotRecord* records);

 private:
  double SectionCorrelation(const double* re, const double* im, int32_t index) const {
    return Correlation(re, im, s_, index & kPnMask, kSection);
  }
  // The one of the 128 section starts (multiples of 256) that correlates best at x.
  int32_t BestSection(double x) const;
  bool PredictedSearch(int32_t predicted, Pilot& found) const;
  bool BlindSearch(Pilot& found) const;
  double RefineSection(double x, int32_t index) const;
  // The 16-chip sums of count despread pilot chips from x (PN index),
  // derotated by omega per chip; false outside the record.
  bool PilotSymbols(double x, int32_t index, int32_t count, double phase, double omega, double* re, double* im) const;
  void TuneSection(double& x, double& omega, int32_t index, int32_t count, double span) const;
  bool Slot(double start, int32_t t, HalfSlotRecord* two) const;
  void HalfSlot(HalfSlotRecord& record) const;

  const LinkInput& in_;
  const RecordAccess access_;
  const double d_;
  const int32_t n_;
  const ChipSignTable& s_;
};

int32_t ReverseLink::BestSection(double x) const {
  double re[kSection], im[kSection];
  if (!access_.Read(x, kSection, re, im)) return -1;
  double best = -1;
  int32_t index = -1;
  for (int32_t h = 0; h < 128; ++h) {
    const double v = SectionCorrelation(re, im, kSection * h);
    if (v > best) best = v, index = kSection * h;
  }
  return index;
}

bool ReverseLink::PredictedSearch(int32_t predicted, Pilot& found) const {
  const double c = kMargin + 358.4 * d_ - 16;
  const double end = c + 288 * d_;
  double peak = -1, peakPosition = 0, peakSum = 0;
  int32_t peakCount = 0;
  std::vector<double> re, im;
  for (double p = c; p < c + d_; p += d_ / 4) {
    const int32_t offsets = int32_t(std::floor((end - p) / d_)) + 1;
    if (offsets < 2) continue;
    re.resize(offsets + kSection - 1), im.resize(offsets + kSection - 1);
    if (!access_.Read(p, offsets + kSection - 1, re.data(), im.data())) continue;
    double sum = 0, best = -1, bestPosition = 0;
    for (int32_t j = 0; j < offsets; ++j) {
      const double v = SectionCorrelation(re.data() + j, im.data() + j, predicted);
      sum += v;
      if (v > best) best = v, bestPosition = p + j * d_;
    }
    if (best > peak) peak = best, peakPosition = bestPosition, peakSum = sum, peakCount = offsets;
  }
  if (peak <= 0) return false;
  const double mean = (peakSum - peak) / (peakCount - 1);
  if (!(peak >= kPeakToMean * mean)) return false;
  found = {peakPosition, predicted & kPnMask};
  return true;
}

bool ReverseLink::BlindSearch(Pilot& found) const {
  constexpr int32_t kRead = 2 * kSection;
  double re[kRead], im[kRead];
  for (double s = kMargin; s + kSlotChips * d_ <= n_ - kMargin; s += kRead * d_) {
    double best = -1, bestPosition = 0;
    int32_t bestIndex = 0;
    for (double f = s; f < s + 0.99 * d_; f += d_ / 4) {
      if (f + kSlotChips * d_ > n_ - kMargin || !access_.Read(f, kRead, re, im)) break;
      for (int32_t i = 0; i < kSection; ++i) {
        for (int32_t h = 0; h < 128; ++h) {
          const double v = SectionCorrelation(re + i, im + i, kSection * h);
          if (v > best) best = v, bestPosition = f + i * d_, bestIndex = kSection * h;
        }
      }
    }
    if (best < 0) return false;
    // The pilot sections after it (skipping the RRI section at a slot's
    // start) must each correlate best with their own start.
    int32_t l = (bestIndex + kSection) & ~0xFF;
    if (l % kSlotChips == 0) l += kSection;
    int32_t m = l + kSection;
    if (m % kSlotChips == 0) m += kSection;
    const bool first = BestSection(bestPosition + (l - bestIndex) * d_) == (l & kPnMask);
    if (first && BestSection(bestPosition + (m - bestIndex) * d_) == (m & kPnMask)) {
      found = {bestPosition, bestIndex};
      return true;
    }
  }
  return false;
}

double ReverseLink::RefineSection(double x, int32_t index) const {
  double re[kSection], im[kSection];
  for (double step : {d_ / 16, d_ / 64, d_ / 256}) {
    double best = -1, bestPosition = x;
    const int32_t count = int32_t(std::lround(d_ / step));
    for (int32_t k = 0; k <= count; ++k) {
      const double p = x - d_ / 2 + k * step;
      if (!access_.Read(p, kSection, re, im)) continue;
      const double v = SectionCorrelation(re, im, index);
      if (v > best) best = v, bestPosition = p;
    }
    x = bestPosition;
  }
  return x;
}

bool ReverseLink::PilotSymbols(double x, int32_t index, int32_t count, double phase, double omega, double* re,
                               double* im) const {
  std::vector<double> rawRe(count), rawIm(count);
  if (!access_.Read(x, count, rawRe.data(), rawIm.data())) return false;
  for (int32_t g = 0; g < count / 16; ++g) {
    double sr = 0, si = 0;
    for (int32_t k = 16 * g; k < 16 * g + 16; ++k) {
      const Complex y = DespreadDerotated(rawRe[k], rawIm[k], s_, index + k, phase + omega * k);
      sr += y.re, si += y.im;
    }
    re[g] = sr, im[g] = si;
  }
  return true;
}

void ReverseLink::TuneSection(double& x, double& omega, int32_t index, int32_t count, double span) const {
  const int32_t groups = count / 16;
  std::vector<double> re(groups), im(groups);
  auto metric = [&](double position, double w) {
    if (!PilotSymbols(position, index, count, 0.0, w, re.data(), im.data())) return std::numeric_limits<double>::infinity();
    return Dispersion(re.data(), im.data(), groups);
  };
  for (int32_t r = 0; r < 4; ++r, span /= 8) {
    double best = std::numeric_limits<double>::infinity(), bestStep = 0;
    for (int32_t k = 0; k <= 64; ++k) {
      const double step = -span + k * span / 32;
      const double value = metric(x, omega + step);
      if (value < best) best = value, bestStep = step;
    }
    omega += bestStep;
    x = TimingPass([&](double position) { return metric(position, omega); }, x, d_ / std::pow(4.0, r + 1));
  }
}

bool ReverseLink::Slot(double start, int32_t t, HalfSlotRecord* two) const {
  const int32_t pilotIndex = (t + kSection) & kPnMask;
  double x = start + kSection * d_, omega = 0;
  TuneSection(x, omega, pilotIndex, kSection, M_PI / kSection);
  TuneSection(x, omega, pilotIndex, kPilotChips, M_PI / kPilotChips);
  std::vector<double> re(kPilotChips / 16), im(kPilotChips / 16);
  if (!PilotSymbols(x, pilotIndex, kPilotChips, 0.0, omega, re.data(), im.data())) return false;
  double sr = 0, si = 0;
  for (std::size_t g = 0; g < re.size(); ++g) sr += re[g], si += im[g];
  const double pilotPhase = fsp::safeAtan2(si, sr);
  const double position = x - kSection * d_;
  const double phase = pilotPhase - kSection * omega;
  in_.trace.Line("tuneWithPilot:Offset=%e,PhaseShift=%e,PhaseError=%e", position, phase, omega);

  // Coherence of the first 256 pilot chips in 16 groups.
  if (!PilotSymbols(x, pilotIndex, kSection, pilotPhase, omega, re.data(), im.data())) return false;
  double gr = 0, gi = 0, magnitudes = 0;
  for (int32_t g = 0; g < kSection / 16; ++g) gr += re[g], gi += im[g], magnitudes += std::hypot(re[g], im[g]);
  if (!(std::hypot(gr, gi) * kSection >= kPilotCoherence * magnitudes)) return false;

  std::vector<double> chipsRe(kSlotChips), chipsIm(kSlotChips);
  if (!access_.ReadDerotated(position, kSlotChips, phase, omega, chipsRe.data(), chipsIm.data())) return false;
  for (int32_t h = 0; h < 2; ++h) {
    HalfSlotRecord& record = two[h];
    record.position = position + h * kChipsPerHalfSlot * d_;
    record.phase = phase + h * kChipsPerHalfSlot * omega;
    record.residualFrequency = omega;
    record.pnIndex = (t + h * kChipsPerHalfSlot) & kPnMask;
    for (int32_t k = 0; k < kChipsPerHalfSlot; ++k) {
      record.measuredChips.re[k] = chipsRe[h * kChipsPerHalfSlot + k];
      record.measuredChips.im[k] = chipsIm[h * kChipsPerHalfSlot + k];
    }
    HalfSlot(record);
  }
  CorrectArrays(in_.i, in_.q, n_, position, phase, omega, d_, int32_t(kSlotChips * d_) + 1);
  return true;
}

void ReverseLink::HalfSlot(HalfSlotRecord& record) const {
  ReverseHalfSlot& r = record.reverse;
  const bool first = record.pnIndex % kSlotChips == 0;
  r.halfSlotInSlot = first ? 0 : 1;

  double power = 0, peak = 0;
  double re[kChipsPerHalfSlot], im[kChipsPerHalfSlot];
  for (int32_t k = 0; k < kChipsPerHalfSlot; ++k) {
    const double a = record.measuredChips.re[k], b = record.measuredChips.im[k];
    power += a * a + b * b;
    peak = std::max(peak, std::hypot(a, b));
    const Complex y = DespreadDerotated(a, b, s_, record.pnIndex + k, 0.0);
    re[k] = y.re / std::sqrt(2.0), im[k] = y.im / std::sqrt(2.0);
  }
  record.meanChipPower = power / kChipsPerHalfSlot;
  record.peakChipAmplitude = peak;

  // Spreading factors 4, 8 and 16: the first 2, 3 and 4 butterfly stages.
  struct Level {
    int32_t sf, stages;
    ComplexArray<1024>& out;
  } levels[] = {{4, 2, r.symbolsSf4}, {8, 3, r.symbolsSf8}, {16, 4, r.symbolsSf16}};
  for (Level& level : levels) {
    double tr[kChipsPerHalfSlot], ti[kChipsPerHalfSlot];
    std::copy(re, re + kChipsPerHalfSlot, tr);
    std::copy(im, im + kChipsPerHalfSlot, ti);
    fsp::cdma::WalshTransform(tr, ti, level.sf, kChipsPerHalfSlot / level.sf, level.stages);
    const int32_t perCode = kChipsPerHalfSlot / level.sf;
    for (int32_t s = 0; s < perCode; ++s) {
      for (int32_t j = 0; j < level.sf; ++j) {
        level.out.re[j * perCode + s] = tr[s * level.sf + j] / level.sf;
        level.out.im[j * perCode + s] = ti[s * level.sf + j] / level.sf;
      }
    }
  }

  // Data: SF 4 code 2 on Q.
  SymbolPoints data = CodePoints(r.symbolsSf4, 256, 2, 0, 256);
  for (int32_t s = 0; s < 256; ++s) r.dataDecisions[s] = data.mIm[s] < 0 ? 1 : 0;
  r.dataAmplitude = CorrectBpsk(data, true);

  r.rri = r.ack = -1;
  r.ackAmplitude = r.rriAmplitude = 0;
  if (first) {
    SymbolPoints ack = CodePoints(r.symbolsSf8, 128, 4, 0, 128);
    double sigma = 0;
    for (int32_t s = 0; s < 128; ++s) sigma += ack.mRe[s];
    r.ackAmplitude = CorrectBpsk(ack, false);
    SymbolPoints rri = CodePoints(r.symbolsSf16, 64, 0, 0, 16);
    SymbolPoints pilot = CodePoints(r.symbolsSf16, 64, 0, 16, 48);
    const std::vector<double> rriSymbols = rri.mRe;
    r.rriAmplitude = CorrectBpsk(rri, false);
    record.pilotAmplitude = CorrectBpsk(pilot, false);

    // RRI: symbol k carries codeword bit (2 (slot mod 7) + k) mod 7.
    const int32_t slot = record.pnIndex / kSlotChips;
    int32_t bestScore = 0;
    r.rri = 0;
    for (int32_t value = 0; value < 8; ++value) {
      int32_t score = 0;
      for (int32_t k = 0; k < 16; ++k) {
        const int32_t bit = RriBit(value, slot, k);
        score += (rriSymbols[k] < 0) == (bit == 1) ? 1 : -1;
      }
      if (score > bestScore) bestScore = score, r.rri = value;
    }

    const double theta = kDetection * record.pilotAmplitude * 128;
    r.ack = sigma >= theta ? 0 : (sigma <= -theta ? 1 : -1);
    if (r.ack < 0) r.ackAmplitude = 0;
  } else {
    SymbolPoints pilot = CodePoints(r.symbolsSf16, 64, 0, 0, 64);
    record.pilotAmplitude = CorrectBpsk(pilot, false);
  }

  // DRC: SF 16 code 8, its 64 symbols in 8 blocks of the 8-chip covers.
  double dr[64], di[64];
  for (int32_t s = 0; s < 64; ++s) dr[s] = r.symbolsSf16.re[8 * 64 + s], di[s] = r.symbolsSf16.im[8 * 64 + s];
  fsp::cdma::WalshTransform(dr, di, 8, 8, 3);
  int32_t cover = 0;
  double energy = -1;
  for (int32_t c = 0; c < 8; ++c) {
    double e = 0;
    for (int32_t b = 0; b < 8; ++b) e += (dr[8 * b + c] * dr[8 * b + c] + di[8 * b + c] * di[8 * b + c]) / 64;
    if (e > energy) energy = e, cover = c;
  }
  r.drc = r.drcCover = -1;
  r.drcAmplitude = 0;
  if (energy >= record.pilotAmplitude * record.pilotAmplitude * kDetection) {
    SymbolPoints drc;
    drc.Resize(8);
    int32_t pattern = 0;
    for (int32_t b = 0; b < 8; ++b) {
      drc.mRe[b] = dr[8 * b + cover] / 8, drc.mIm[b] = di[8 * b + cover] / 8;
      pattern = pattern << 1 | (drc.mIm[b] < 0 ? 1 : 0);
    }
    r.drc = DrcValue(pattern);
    r.drcCover = cover;
    r.drcAmplitude = CorrectBpsk(drc, true);
  }

  FindActiveCodes(in_.settings.activeChannelThreshold, record);
  BuildReverseReference(s_, record);
}

int32_t ReverseLink::Run(HalfSlotRecord* records) {
  for (int32_t h = 0; h < kMaxHalfSlots; ++h) records[h] = HalfSlotRecord{};
  const double end = n_ - kMargin;
  Pilot pilot{};
  bool found = false;
  if (in_.rememberedPn >= 0) found = PredictedSearch((in_.rememberedPn + 1280) & kPnMask, pilot);
  if (!found) found = BlindSearch(pilot);
  double start = pilot.position - (pilot.index & 0x7FF) * d_;
  int32_t t = pilot.index & 0x7800;
  if (start < kMargin) start += kSlotChips * d_, t = (t + kSlotChips) & kPnMask;
  if (!found || start + kSlotChips * d_ > end) {
    in_.rememberedPn = -1;
    return 0;
  }
  start = RefineSection(start + kSection * d_, (t + kSection) & kPnMask) - kSection * d_;
  in_.trace.Line("searchPilot2:Offset=%e,Pilot=%d", start, t);

  int32_t count = 0;
  while (count < kMaxHalfSlots) {
    const bool valid = Slot(start, t, records + count);
    records[count].valid = records[count + 1].valid = valid;
    if (!valid) {
      records[count].pnIndex = t;
      records[count + 1].pnIndex = (t + kChipsPerHalfSlot) & kPnMask;
      records[count].reverse.halfSlotInSlot = 0;
      records[count + 1].reverse.halfSlotInSlot = 1;
    }
    count += 2;
    start += kSlotChips * d_;
    t = (t + kSlotChips) & kPnMask;
    if (start + kSlotChips * d_ >= n_ - kSlotChips * d_ - kMargin) break;
  }
  in_.rememberedPn = records[count - 1].pnIndex;
  return count;
}

}  // namespace

int32_t AnalyzeReverseLink(const LinkInput& input, HalfSlotRecord* records) {
  ReverseLink link(input);
  return link.Run(records);
}

}  // namespace qvfsp1xevdo
