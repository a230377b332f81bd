// The forward link's channel getters.

#include "forward_results.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "forward_burst.h"
#include "forward_pn_table.h"
#include "forward_reference.h"
#include "fsp/shared/cdma/spreading_codes.h"
#include "result_values.h"
#include "symbol_estimation.h"

namespace qvfsp1xevdo {

namespace {

enum SegmentKind { kWhole = 0, kPilot = 1, kMac = 2, kData = 3, kPreamble = 4 };

// One segment of a half slot: its chips (positions in the half slot, in
// order), its despread symbols (code j, symbol s at j * stride + first + s
// for s < symbols) and its burst power.
struct Segment {
  SegmentKind kind;
  std::vector<int32_t> chips;
  const double* re = nullptr;
  const double* im = nullptr;
  int32_t codes = 0, stride = 0, first = 0, symbols = 0;
  double power = 0;
  double symbolRe(int32_t j, int32_t s) const { return re[j * stride + first + s]; }
  double symbolIm(int32_t j, int32_t s) const { return im[j * stride + first + s]; }
};

int32_t DataChip(int32_t k) { return k < 400 ? k : k + 224; }

Segment MakeSegment(const HalfSlotRecord& record, int32_t type) {
  const ForwardHalfSlot& f = record.forward;
  const int32_t L = f.preambleLength;
  Segment seg;
  seg.kind = SegmentKind(type / 16);
  switch (seg.kind) {
    case kWhole:
      for (int32_t k = 0; k < kChipsPerHalfSlot; ++k) seg.chips.push_back(k);
      seg.power = record.meanChipPower;
      break;
    case kPilot:
      for (int32_t k = 464; k < 560; ++k) seg.chips.push_back(k);
      seg = {seg.kind, seg.chips, f.pilotSymbols.re.data(), f.pilotSymbols.im.data(), 32, 3, 0, 3, f.pilotPower};
      break;
    case kMac:
      for (int32_t k = 0; k < 128; ++k) seg.chips.push_back(k < 64 ? 400 + k : 496 + k);
      seg = {seg.kind, seg.chips, f.macSymbols.re.data(), f.macSymbols.im.data(), 64, 2, 0, 2, f.macPower};
      break;
    case kData:
      for (int32_t k = 32 * L; k < 800; ++k) seg.chips.push_back(DataChip(k));
      seg = {seg.kind, seg.chips, f.dataSymbols.re.data(), f.dataSymbols.im.data(), 16, 50, 2 * L, 50 - 2 * L,
             f.dataPower};
      break;
    case kPreamble:
      for (int32_t k = 0; k < 32 * L; ++k) seg.chips.push_back(DataChip(k));
      seg = {seg.kind, seg.chips, f.preambleSymbols.re.data(), f.preambleSymbols.im.data(), 32, 25, 0, L,
             f.preamblePower};
      break;
  }
  return seg;
}

bool DataActive(const ForwardHalfSlot& f) { return f.dataModulation != kModulationIdle && f.preambleLength < 25; }

// --- Code-domain power ---

int32_t CodePower(const Segment& seg, double pilotPower, double threshold, const ChannelOutputs& out) {
  if (seg.symbols == 0) return 0;
  if (!(seg.power > 0)) return -1;
  double* const* v = out.values;
  const double u = threshold * pilotPower / seg.power;
  double total = 0, maxActive = 0, maxInactive = 0;
  int32_t active = 0;
  auto classify = [&](double value) {
    if (value > u) {
      total += value;
      maxActive = std::max(maxActive, value);
      ++active;
    } else {
      maxInactive = std::max(maxInactive, value);
    }
  };
  for (int32_t j = 0; j < seg.codes; ++j) {
    double i2 = 0, q2 = 0;
    for (int32_t s = 0; s < seg.symbols; ++s) {
      i2 += seg.symbolRe(j, s) * seg.symbolRe(j, s);
      q2 += seg.symbolIm(j, s) * seg.symbolIm(j, s);
    }
    const double iPower = i2 / (seg.symbols * seg.power), qPower = q2 / (seg.symbols * seg.power);
    Put(v[1], j, iPower);
    Put(v[2], j, qPower);
    if (seg.kind == kData) {
      classify(iPower + qPower);
    } else {
      classify(iPower);
      classify(qPower);
    }
  }
  Put(v[0], 0, seg.power * 0.01);
  Put(v[3], 0, total);
  Put(v[4], 0, maxActive);
  Put(v[5], 0, active > 0 ? total / active : 0);
  Put(v[6], 0, maxInactive);
  return seg.codes;
}

// --- Chip and symbol power ---

// Each value's I^2 / P and Q^2 / P (0 when P is 0), and P x 0.01.
void Powers(const double* re, const double* im, int32_t n, double power, const ChannelOutputs& out) {
  for (int32_t k = 0; k < n; ++k) {
    Put(out.values[1], k, power > 0 ? re[k] * re[k] / power : 0);
    Put(out.values[2], k, power > 0 ? im[k] * im[k] / power : 0);
  }
  Put(out.values[0], 0, power * 0.01);
}

int32_t ChipPower(const HalfSlotRecord& record, const Segment& seg, const ChannelOutputs& out) {
  const int32_t n = int32_t(seg.chips.size());
  if (n == 0) return 0;
  std::vector<double> re(n), im(n);
  for (int32_t k = 0; k < n; ++k) re[k] = record.measuredChips.re[seg.chips[k]], im[k] = record.measuredChips.im[seg.chips[k]];
  Powers(re.data(), im.data(), n, seg.power, out);
  return n;
}

int32_t SymbolPower(const Segment& seg, int32_t ch, const ChannelOutputs& out) {
  if (seg.symbols == 0) return 0;
  std::vector<double> re(seg.symbols), im(seg.symbols);
  for (int32_t s = 0; s < seg.symbols; ++s) re[s] = seg.symbolRe(ch, s), im[s] = seg.symbolIm(ch, s);
  Powers(re.data(), im.data(), seg.symbols, seg.power, out);
  return seg.symbols;
}

// --- Channel code ---

int32_t ChannelCode(const HalfSlotRecord& record, const Segment& seg, int32_t ch, char* buf) {
  const ForwardHalfSlot& f = record.forward;
  if (seg.kind == kData) {
    if (!DataActive(f)) return 0;
    for (int32_t s = 0; s < seg.symbols; ++s)
      if (buf) buf[s] = char(f.dataDecisions[50 * ch + seg.first + s]);
    return seg.symbols;
  }
  bool onQ = false;
  if (seg.kind == kMac) onQ = std::fabs(seg.symbolIm(ch, 0)) > std::fabs(seg.symbolRe(ch, 0));
  for (int32_t s = 0; s < seg.symbols; ++s) {
    const double value = onQ ? seg.symbolIm(ch, s) : seg.symbolRe(ch, s);
    if (buf) buf[s] = value < 0 ? 1 : 0;
  }
  return seg.symbols;
}

// --- Symbol I/Q ---

// The measured and reference points of a type and code (none for an empty
// segment or idle data).
SymbolPoints Points(const HalfSlotRecord& record, const Segment& seg, int32_t type, int32_t ch) {
  const ForwardHalfSlot& f = record.forward;
  SymbolPoints p;
  if (type % 16 == 0) {
    p.Resize(int32_t(seg.chips.size()));
    for (int32_t k = 0; k < p.size(); ++k) {
      const int32_t chip = seg.chips[k];
      p.mRe[k] = record.measuredChips.re[chip], p.mIm[k] = record.measuredChips.im[chip];
      p.rRe[k] = record.referenceChips.re[chip], p.rIm[k] = record.referenceChips.im[chip];
    }
    return p;
  }
  if (seg.kind == kData && !DataActive(f)) return p;
  p.Resize(seg.symbols);
  if (p.size() == 0) return p;
  for (int32_t s = 0; s < seg.symbols; ++s) p.mRe[s] = seg.symbolRe(ch, s), p.mIm[s] = seg.symbolIm(ch, s);

  if (seg.kind == kData) {
    const int32_t* decisions = &f.dataDecisions[50 * ch + seg.first];
    CorrectSymbols(p, [&](SymbolPoints& q) {
      double sum = 0;
      for (int32_t s = 0; s < q.size(); ++s) {
        const double weight = f.dataModulation == kModulation16Qam ? AmplitudeWeight16Qam(decisions[s]) : 1.0;
        sum += weight * std::hypot(q.mRe[s], q.mIm[s]);
      }
      const double amplitude = sum / q.size();
      for (int32_t s = 0; s < q.size(); ++s) {
        const Complex point = IdealPoint(f.dataModulation, decisions[s], amplitude);
        q.rRe[s] = point.re, q.rIm[s] = point.im;
      }
    });
    return p;
  }

  // BPSK on I (pilot, preamble, MAC codes 0 .. 31) or on Q (MAC codes 32 .. 63).
  const SymbolPoints despread = p;
  CorrectBpsk(p, seg.kind == kMac && ch >= 32);
  if (seg.kind == kMac || (seg.kind == kPreamble && seg.symbols == 2)) p.mRe = despread.mRe, p.mIm = despread.mIm;
  return p;
}

// --- Modulation accuracy ---

// The rho over the span from the middle of this half slot to the middle of
// the next, against the second half of this reference and the first half of
// the next; -999 without a next half slot or a span.
double SpanRho(const HalfSlotRecord& record, const HalfSlotRecord* next) {
  if (next == nullptr || !record.forward.hasSpan) return kNotComputable;
  double rRe[kChipsPerHalfSlot], rIm[kChipsPerHalfSlot];
  for (int32_t k = 0; k < 512; ++k) {
    rRe[k] = record.referenceChips.re[512 + k], rIm[k] = record.referenceChips.im[512 + k];
    rRe[512 + k] = next->referenceChips.re[k], rIm[512 + k] = next->referenceChips.im[k];
  }
  const ComplexArray<kChipsPerHalfSlot>& m = record.forward.spanChips;
  return Rho(m.re.data(), m.im.data(), rRe, rIm, kChipsPerHalfSlot);
}

int32_t ModAccuracy(const HalfSlotRecord& record, const HalfSlotRecord* next, const SymbolPoints& p, int32_t type,
                    const ChannelOutputs& out) {
  if (p.size() == 0) return 0;
  return AccuracyResult(p, type == 0 ? SpanRho(record, next) : kNotComputable, record.pilotAmplitude, out);
}

// --- Code-domain error ---

// Whether a code is active on a branch (0 I, 1 Q) of a segment.
bool ActiveOnBranch(const ForwardHalfSlot& f, SegmentKind kind, int32_t code, int32_t branch) {
  switch (kind) {
    case kPilot: return code == 0 && branch == 0;
    case kPreamble: return code == f.preambleMacIndex / 2 && branch == 0;
    case kMac:
      if (code == 2) return branch == 0;
      if (code >= 3 && code <= 31) return branch == 0 && f.rpcBits[code - 3] >= 0;
      if (code >= 34) return branch == 1 && f.rpcBits[code - 3] >= 0;
      return false;
    default: return false;
  }
}

int32_t CodeDomainError(const ForwardPnTable& pn, const HalfSlotRecord& record, const Segment& seg,
                        const ChannelOutputs& out) {
  const int32_t n = int32_t(seg.chips.size());
  if (n == 0) return -1;
  std::vector<double> re(n), im(n);
  const double pr = DespreadErrorChips(record, pn, seg.chips.data(), n, re.data(), im.data());
  if (!(pr > 0)) return -1;
  const int32_t w = seg.codes, symbols = n / w;
  int32_t stages = 0;
  while ((1 << stages) < w) ++stages;
  fsp::cdma::WalshTransform(re.data(), im.data(), w, symbols, stages);
  auto db = [&](double sum) {
    return sum > 0 ? 10 * std::log10(sum / (double(symbols) * w * w * pr)) : kNotComputable;
  };
  double pcde = kNotComputable;
  int32_t pch = -1, phase = 0;
  for (int32_t j = 0; j < w; ++j) {
    double sumI = 0, sumQ = 0;
    for (int32_t s = 0; s < symbols; ++s) {
      sumI += re[s * w + j] * re[s * w + j];
      sumQ += im[s * w + j] * im[s * w + j];
    }
    if (seg.kind == kData) {
      Put(out.values[0], j, db(sumI + sumQ));
      continue;
    }
    const double values[2] = {db(sumI), db(sumQ)};
    Put(out.values[0], j, values[0]);
    Put(out.values[1], j, values[1]);
    for (int32_t branch = 0; branch < 2; ++branch) {
      if (ActiveOnBranch(record.forward, seg.kind, j, branch)) continue;
      if (pch < 0 || values[branch] > pcde) pcde = values[branch], pch = j, phase = branch + 1;
    }
  }
  Put(out.values[2], 0, pcde);
  if (out.numbers[0]) *out.numbers[0] = pch;
  if (out.numbers[1]) *out.numbers[1] = phase;
  return w;
}

// --- Active channels ---

int32_t ActiveChannels(const HalfSlotRecord& record, int32_t type, int32_t* ch) {
  const ForwardHalfSlot& f = record.forward;
  int32_t count = 0;
  auto add = [&](int32_t code) {
    if (ch) ch[count] = code;
    ++count;
  };
  switch (type) {
    case 21:
      if (record.valid) add(0);
      break;
    case 38:
      if (f.reverseActivityBit == 0 || f.reverseActivityBit == 1) add(2);
      for (int32_t code = 3; code < 64; ++code)
        if (f.rpcBits[code - 3] >= 0) add(code);
      break;
    case 52:
      if (DataActive(f))
        for (int32_t code = 0; code < 16; ++code) add(code);
      break;
    case 69:
      if (f.preambleLength > 0) add(f.preambleMacIndex / 2);
      break;
  }
  return count;
}

}  // namespace

int32_t ForwardChannelResult(ChannelGetter getter, const HalfSlotRecord& record, const HalfSlotRecord* next,
                             int32_t type, int32_t ch, double activeThreshold, const ChannelOutputs& out) {
  const Segment seg = MakeSegment(record, type);
  switch (getter) {
    case ChannelGetter::CodePower: return CodePower(seg, record.forward.pilotPower, activeThreshold, out);
    case ChannelGetter::ChipPower: return ChipPower(record, seg, out);
    case ChannelGetter::SymbolPower: return SymbolPower(seg, ch, out);
    case ChannelGetter::ChannelCode: return ChannelCode(record, seg, ch, out.text);
    case ChannelGetter::SymbolIQ: return SymbolIQ(Points(record, seg, type, ch), out);
    case ChannelGetter::ModAccuracy: return ModAccuracy(record, next, Points(record, seg, type, ch), type, out);
    case ChannelGetter::CodeDomainError: return CodeDomainError(ForwardPn(), record, seg, out);
    case ChannelGetter::ActiveChannel: return ActiveChannels(record, type, out.numbers[0]);
    case ChannelGetter::PilotToCode: return -1;  // measured on the record's samples (the analysis state)
  }
  return -1;
}

}  // namespace qvfsp1xevdo
