// The reverse link's channel getters.

#include "reverse_results.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fsp/shared/cdma/spreading_codes.h"
#include "result_values.h"
#include "reverse_channels.h"
#include "symbol_estimation.h"

namespace qvfsp1xevdo {

namespace {

// The spreading factor of types 2, 3 and 4.
int32_t SpreadingFactor(int32_t type) { return 1 << type; }

// --- Code-domain power ---

struct Activity {
  double total = 0, maxActive = 0, maxInactive = 0;
  int32_t active = 0;
  // A value with its tree flags on the branch: active and not covered adds
  // to the active totals, inactive and not covered competes for the largest
  // inactive value, covered is skipped.
  void Add(double value, int32_t flags, int32_t branch) {
    if (flags & (branch == 0 ? kCoveredI : kCoveredQ)) return;
    if (flags & (branch == 0 ? kActiveI : kActiveQ)) {
      total += value, maxActive = std::max(maxActive, value), ++active;
    } else {
      maxInactive = std::max(maxInactive, value);
    }
  }
};

// Each code's I and Q power over symbols [first, first + count) of a level.
void LevelPowers(const ReverseHalfSlot& r, int32_t sf, int32_t first, int32_t count, double power, double* iPower,
                 double* qPower) {
  const ComplexArray<1024>& symbols = LevelSymbols(r, sf);
  const int32_t n = 1024 / sf;
  for (int32_t code = 0; code < sf; ++code) {
    double i2 = 0, q2 = 0;
    for (int32_t s = first; s < first + count; ++s) {
      i2 += symbols.re[code * n + s] * symbols.re[code * n + s];
      q2 += symbols.im[code * n + s] * symbols.im[code * n + s];
    }
    iPower[code] = i2 / (power * count);
    qPower[code] = q2 / (power * count);
  }
}

int32_t CodePower(const HalfSlotRecord& record, int32_t type, const ChannelOutputs& out) {
  const ReverseHalfSlot& r = record.reverse;
  const double power = record.meanChipPower;
  if (!(power > 0)) return -1;
  const bool first = r.halfSlotInSlot == 0;
  double iPower[16], qPower[16];
  Activity activity;
  int32_t codes = 16;
  auto classify = [&](int32_t sf, const double* ip, const double* qp) {
    for (int32_t code = 0; code < sf; ++code) {
      activity.Add(ip[code], r.codeActivity[TreeEntry(sf, code)], 0);
      activity.Add(qp[code], r.codeActivity[TreeEntry(sf, code)], 1);
    }
  };
  switch (type) {
    case 2: case 3: case 4:
      codes = SpreadingFactor(type);
      LevelPowers(r, codes, 0, 1024 / codes, power, iPower, qPower);
      classify(codes, iPower, qPower);
      break;
    case 20:
      LevelPowers(r, 16, first ? 16 : 0, first ? 48 : 64, power, iPower, qPower);
      classify(16, iPower, qPower);
      break;
    case 132:
      if (!first) return -1;
      LevelPowers(r, 16, 0, 16, power, iPower, qPower);
      classify(16, iPower, qPower);
      break;
    case 15: {
      // The SF 16 powers; an active SF 8 code k stands in entries k and
      // k + 8, an active SF 4 code k in entries k, k + 4, k + 8, k + 12.
      LevelPowers(r, 16, 0, 64, power, iPower, qPower);
      classify(16, iPower, qPower);
      for (int32_t sf : {8, 4}) {
        double ip[8], qp[8];
        LevelPowers(r, sf, 0, 1024 / sf, power, ip, qp);
        classify(sf, ip, qp);
        for (int32_t code = 0; code < sf; ++code) {
          const int32_t flags = r.codeActivity[TreeEntry(sf, code)];
          for (int32_t entry = code; entry < 16; entry += sf) {
            if ((flags & kActiveI) && !(flags & kCoveredI)) iPower[entry] = ip[code];
            if ((flags & kActiveQ) && !(flags & kCoveredQ)) qPower[entry] = qp[code];
          }
        }
      }
      break;
    }
    default:
      return -1;
  }
  for (int32_t code = 0; code < codes; ++code) Put(out.values[1], code, iPower[code]), Put(out.values[2], code, qPower[code]);
  Put(out.values[0], 0, power * 0.01);
  Put(out.values[3], 0, activity.total);
  Put(out.values[4], 0, activity.maxActive);
  Put(out.values[5], 0, activity.active > 0 ? activity.total / activity.active : 0);
  Put(out.values[6], 0, activity.maxInactive);
  return codes;
}

// --- Chip and symbol power, channel code ---

int32_t Powers(const double* re, const double* im, int32_t n, double power, const ChannelOutputs& out) {
  for (int32_t k = 0; k < n; ++k) {
    Put(out.values[1], k, power > 0 ? re[k] * re[k] / power : 0);
    Put(out.values[2], k, power > 0 ? im[k] * im[k] / power : 0);
  }
  Put(out.values[0], 0, power * 0.01);
  return n;
}

const double* CodeSymbols(const ReverseHalfSlot& r, int32_t type, int32_t ch, bool q) {
  const ComplexArray<1024>& symbols = LevelSymbols(r, SpreadingFactor(type));
  return (q ? symbols.im.data() : symbols.re.data()) + ch * (1024 / SpreadingFactor(type));
}

int32_t ChannelCode(const ReverseHalfSlot& r, int32_t type, int32_t ch, char* buf) {
  const int32_t n = 1024 / SpreadingFactor(type);
  const double* i = CodeSymbols(r, type, ch, false);
  const double* q = CodeSymbols(r, type, ch, true);
  const double* branch = std::fabs(i[0]) > std::fabs(q[0]) ? i : q;
  for (int32_t s = 0; s < n; ++s)
    if (buf) buf[s] = branch[s] < 0 ? 1 : 0;
  return n;
}

// --- Symbol I/Q and modulation accuracy ---

SymbolPoints Points(const HalfSlotRecord& record, int32_t type, int32_t ch) {
  SymbolPoints p;
  if (type == 0) {
    p.Resize(kChipsPerHalfSlot);
    for (int32_t k = 0; k < kChipsPerHalfSlot; ++k) {
      p.mRe[k] = record.measuredChips.re[k], p.mIm[k] = record.measuredChips.im[k];
      p.rRe[k] = record.referenceChips.re[k], p.rIm[k] = record.referenceChips.im[k];
    }
    return p;
  }
  const int32_t n = 1024 / SpreadingFactor(type);
  p.Resize(n);
  const double* i = CodeSymbols(record.reverse, type, ch, false);
  const double* q = CodeSymbols(record.reverse, type, ch, true);
  int32_t onI = 0;
  for (int32_t s = 0; s < n; ++s) {
    p.mRe[s] = i[s], p.mIm[s] = q[s];
    if (std::fabs(i[s]) > std::fabs(q[s])) ++onI;
  }
  CorrectBpsk(p, !(onI > n - onI));
  return p;
}

// --- Code-domain error ---

int32_t CodeDomainError(const HalfSlotRecord& record, const ChipSignTable& scrambling, int32_t type,
                        const ChannelOutputs& out) {
  const int32_t sf = SpreadingFactor(type), symbols = 1024 / sf;
  std::vector<int32_t> chips(kChipsPerHalfSlot);
  for (int32_t k = 0; k < kChipsPerHalfSlot; ++k) chips[k] = k;
  std::vector<double> re(kChipsPerHalfSlot), im(kChipsPerHalfSlot);
  const double pr = DespreadErrorChips(record, scrambling, chips.data(), kChipsPerHalfSlot, re.data(), im.data());
  if (!(pr > 0)) return -1;
  fsp::cdma::WalshTransform(re.data(), im.data(), sf, symbols, type);
  double pcde = kNotComputable;
  int32_t pch = -1, phase = 0;
  for (int32_t code = 0; code < sf; ++code) {
    double sums[2] = {0, 0};
    for (int32_t s = 0; s < symbols; ++s) {
      sums[0] += re[s * sf + code] * re[s * sf + code];
      sums[1] += im[s * sf + code] * im[s * sf + code];
    }
    const int32_t flags = record.reverse.codeActivity[TreeEntry(sf, code)];
    for (int32_t branch = 0; branch < 2; ++branch) {
      const double value =
          sums[branch] > 0 ? 10 * std::log10(sums[branch] / (double(sf) * sf * symbols * pr)) : kNotComputable;
      Put(out.values[branch], code, value);
      const int32_t busy = branch == 0 ? (kActiveI | kCoveredI) : (kActiveQ | kCoveredQ);
      if (flags & busy) continue;
      if (pch < 0 || value > pcde) pcde = value, pch = code, phase = branch + 1;
    }
  }
  Put(out.values[2], 0, pcde);
  if (out.numbers[0]) *out.numbers[0] = pch;
  if (out.numbers[1]) *out.numbers[1] = phase;
  return sf;
}

// --- Active channels ---

int32_t ActiveChannels(const ReverseHalfSlot& r, int32_t type, int32_t* ch) {
  struct Entry {
    int32_t code, value;
  };
  std::vector<Entry> entries;
  for (int32_t sf : {4, 8, 16}) {
    if (type != 15 && sf != SpreadingFactor(type)) continue;
    for (int32_t code = 0; code < sf; ++code) {
      const int32_t flags = r.codeActivity[TreeEntry(sf, code)];
      const bool i = (flags & kActiveI) && !(flags & kCoveredI);
      const bool q = (flags & kActiveQ) && !(flags & kCoveredQ);
      if (i || q) entries.push_back({code, (i && q ? 0x3000 : (i ? 0x1000 : 0x2000)) + code});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.code < b.code; });
  for (std::size_t k = 0; k < entries.size(); ++k)
    if (ch) ch[k] = entries[k].value;
  return int32_t(entries.size());
}

}  // namespace

int32_t ReverseChannelResult(ChannelGetter getter, const HalfSlotRecord& record, const ChipSignTable& scrambling,
                             int32_t type, int32_t ch, const ChannelOutputs& out) {
  const ReverseHalfSlot& r = record.reverse;
  switch (getter) {
    case ChannelGetter::CodePower: return CodePower(record, type, out);
    case ChannelGetter::ChipPower:
      return Powers(record.measuredChips.re.data(), record.measuredChips.im.data(), kChipsPerHalfSlot,
                    record.meanChipPower, out);
    case ChannelGetter::SymbolPower:
      return Powers(CodeSymbols(r, type, ch, false), CodeSymbols(r, type, ch, true), 1024 / SpreadingFactor(type),
                    record.meanChipPower, out);
    case ChannelGetter::ChannelCode: return ChannelCode(r, type, ch, out.text);
    case ChannelGetter::SymbolIQ: return SymbolIQ(Points(record, type, ch), out);
    case ChannelGetter::ModAccuracy: {
      const SymbolPoints p = Points(record, type, ch);
      return AccuracyResult(p, Rho(p.mRe.data(), p.mIm.data(), p.rRe.data(), p.rIm.data(), p.size()),
                            record.pilotAmplitude, out);
    }
    case ChannelGetter::CodeDomainError: return CodeDomainError(record, scrambling, type, out);
    case ChannelGetter::ActiveChannel: return ActiveChannels(r, type, out.numbers[0]);
    case ChannelGetter::PilotToCode: return -1;  // measured on the record's samples (the analysis state)
  }
  return -1;
}

}  // namespace qvfsp1xevdo
