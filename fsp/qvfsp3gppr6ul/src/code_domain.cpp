// Code-domain analysis and channel detection of an uplink slot (see
// code_domain.h).

#include "code_domain.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "channel_form.h"
#include "fsp/shared/wcdma/wcdma_chips.h"
#include "uplink_build.h"
#include "uplink_codewords.h"

namespace fsp::uplink {

namespace {

constexpr int32_t kTopClass = kCodeClasses;  // SF 256
constexpr int32_t kThresholdSymbols = 10;
constexpr double kPeakShare = 0.04;        // on-symbol threshold: 0.04 peak^2
constexpr double kListShare = 0.1;         // symbols below 0.1 A count as small
constexpr double kLevelBand = 0.25;        // +-25 % around the two-level amplitude
constexpr int32_t kCoveragePercent = 85;
constexpr int32_t kLeastCoverage = 256;

// Amplitudes of every node on the I and Q branch, from the last per-code
// analysis.
struct CodeAmplitudes {
  double i[kCodeNodes], q[kCodeNodes];
};
CodeAmplitudes gAmplitudes;

double* SymbolsOf(double (*table)[kSlotChips], int32_t codeClass, int32_t code) {
  return table[codeClass - 1] + code * symbolsPerCode(codeClass);
}

uint32_t Classes(int32_t from, int32_t to) {
  uint32_t mask = 0;
  for (int32_t c = from; c <= to; ++c) mask |= 1u << c;
  return mask;
}

bool Active(const Fsp3gppUlSlot& slot, int32_t codeClass, int32_t code, int32_t branch) {
  return (slot.active[codeNode(codeClass, code)] & branch) != 0;
}

bool Active256(const Fsp3gppUlSlot& slot, int32_t code, int32_t branch) {
  return Active(slot, kTopClass, code, branch);
}

// Highest class c with C(2^c, 2^(c-1)) active on the branch; 0 when none.
int32_t HighestHalfCodeClass(const Fsp3gppUlSlot& slot, int32_t branch) {
  int32_t found = 0;
  for (int32_t c = 1; c <= kTopClass; ++c)
    if (Active(slot, c, 1 << (c - 1), branch)) found = c;
  return found;
}

// Entry 1 (DPDCH1) of configurations 1 and 2: the first C(2^c, 2^(c-2)) of
// classes 2..8 with the I flag; {2, 1, I} when none.
bool AssignFirstDpdch(const Fsp3gppUlSlot& slot, Fsp3gppUlConfig& config) {
  config.channels[kChannelDpdch1] = {2, 1, kBranchI};
  for (int32_t c = 2; c <= kTopClass; ++c) {
    if (Active(slot, c, 1 << (c - 2), kBranchI)) {
      config.channels[kChannelDpdch1] = {c, 1 << (c - 2), kBranchI};
      return true;
    }
  }
  return false;
}

void MatchConfiguration1(const Fsp3gppUlSlot& slot, Fsp3gppUlConfig& config) {
  Fsp3gppUlChannel* e = config.channels;
  bool hsAssigned = false;
  e[kChannelHsDpcch] = {kTopClass, 1, kBranchI};
  if (Active256(slot, 1, kBranchI)) {
    hsAssigned = true;
    --config.unassigned;
  }
  for (int32_t code : {32, 64, 33}) {
    if (!Active256(slot, code, kBranchQ)) continue;
    if (hsAssigned) {
      ++config.contradicting;
    } else {
      e[kChannelHsDpcch] = {kTopClass, code, kBranchQ};
      hsAssigned = true;
    }
    --config.unassigned;
  }
  int32_t sf4Count = 0;
  if (AssignFirstDpdch(slot, config)) {
    --config.unassigned;
    sf4Count = 1;
  }
  static constexpr Fsp3gppUlChannel kSf4Dpdchs[] = {
      {2, 1, kBranchQ}, {2, 3, kBranchI}, {2, 3, kBranchQ}, {2, 2, kBranchI}, {2, 2, kBranchQ}};
  for (int32_t n = 0; n < 5; ++n) {
    const Fsp3gppUlChannel& channel = kSf4Dpdchs[n];
    e[kChannelDpdch1 + 1 + n] = channel;
    if (!Active(slot, 2, channel.code, channel.branch)) continue;
    if (e[kChannelDpdch1].codeClass == 2)
      ++sf4Count;
    else
      ++config.contradicting;
    --config.unassigned;
  }
  const int32_t hsCode = e[kChannelHsDpcch].code;
  if ((hsCode == 32 && sf4Count > 5) || (hsCode == 64 && sf4Count > 1) || (hsCode == 33 && sf4Count > 0))
    ++config.contradicting;
}

void MatchConfiguration2(const Fsp3gppUlSlot& slot, Fsp3gppUlConfig& config) {
  Fsp3gppUlChannel* e = config.channels;
  const bool hs64 = Active256(slot, 64, kBranchQ);
  const bool hs33 = Active256(slot, 33, kBranchQ);
  e[kChannelHsDpcch] = {kTopClass, 64, kBranchQ};
  if (hs64) --config.unassigned;
  if (hs33) {
    --config.unassigned;
    if (!hs64) e[kChannelHsDpcch] = {kTopClass, 33, kBranchQ};
  }
  const bool dpdch = AssignFirstDpdch(slot, config);
  if (dpdch) --config.unassigned;
  e[kChannelEdpcch] = {kTopClass, 1, kBranchI};
  const int32_t dI = HighestHalfCodeClass(slot, kBranchI);
  const int32_t dQ = HighestHalfCodeClass(slot, kBranchQ);
  const bool edpcch = Active256(slot, 1, kBranchI);
  config.contradicting = (!edpcch && config.unassigned > 0 ? 1 : 0) + (hs64 && hs33 ? 1 : 0) +
                         (dpdch && e[kChannelHsDpcch].code == 33 ? 1 : 0);
  if (edpcch) --config.unassigned;
  if (dI > 0 && dQ > 0) {
    const int32_t h = std::min(std::min(dI, dQ), 2);
    e[kChannelEdpdch1] = {h, 1 << (h - 1), kBranchI};
    e[kChannelEdpdch1 + 1] = {h, 1 << (h - 1), kBranchQ};
    config.unassigned -= 2;
    config.contradicting += (dI != dQ ? 1 : 0) + (std::min(dI, dQ) > 2 ? 1 : 0);
    return;
  }
  if (dI > 0) {
    e[kChannelEdpdch1] = {dI, 1 << (dI - 1), kBranchI};
    --config.unassigned;
  } else if (dQ > 0) {
    e[kChannelEdpdch1] = {dQ, 1 << (dQ - 1), kBranchQ};
    --config.unassigned;
  } else {
    e[kChannelEdpdch1] = {2, 2, kBranchI};
  }
  const Fsp3gppUlChannel first = e[kChannelEdpdch1];
  if (first.codeClass <= 2)
    e[kChannelEdpdch1 + 1] = {first.codeClass, first.code, first.branch == kBranchI ? kBranchQ : kBranchI};
}

void MatchConfiguration3(const Fsp3gppUlSlot& slot, Fsp3gppUlConfig& config) {
  Fsp3gppUlChannel* e = config.channels;
  const bool edpcch = Active256(slot, 1, kBranchI);
  e[kChannelHsDpcch] = {kTopClass, 33, kBranchQ};
  e[kChannelEdpcch] = {kTopClass, 1, kBranchI};
  config.unassigned -= (Active256(slot, 33, kBranchQ) ? 1 : 0) + (edpcch ? 1 : 0);
  const int32_t cI = HighestHalfCodeClass(slot, kBranchI);
  const int32_t cQ = HighestHalfCodeClass(slot, kBranchQ);
  const int32_t sf4I = Active(slot, 2, 1, kBranchI) ? 1 : 0;
  const int32_t sf4Q = Active(slot, 2, 1, kBranchQ) ? 1 : 0;
  if (cI > 0) {
    e[kChannelEdpdch1] = {1, 1, kBranchI};
    e[kChannelEdpdch1 + 1] = {1, 1, kBranchQ};
    e[kChannelEdpdch1 + 2] = {2, 1, kBranchI};
    e[kChannelEdpdch1 + 3] = {2, 1, kBranchQ};
    config.unassigned -= (cQ == 1 ? 1 : 0) + sf4I + sf4Q + 1;
    config.contradicting = (cQ >= 2 ? 1 : 0) + (cI == 1 && edpcch ? 0 : 1);
  } else {
    e[kChannelEdpdch1] = {2, 1, kBranchI};
    e[kChannelEdpdch1 + 1] = {2, 1, kBranchQ};
    config.unassigned -= sf4I + sf4Q;
    config.contradicting = edpcch ? 0 : 1;
  }
}

}  // namespace

void splitIntoClasses(const double* chipsI, const double* chipsQ, double (*outI)[kSlotChips],
                      double (*outQ)[kSlotChips]) {
  for (int32_t cls = 1; cls <= kTopClass; ++cls) {
    const int32_t n = symbolsPerCode(cls);  // child symbols; the parent has 2n
    const double* parentI = cls == 1 ? chipsI : outI[cls - 2];
    const double* parentQ = cls == 1 ? chipsQ : outQ[cls - 2];
    for (int32_t p = 0; p < (1 << (cls - 1)); ++p) {
      const double* xi = parentI + p * 2 * n;
      const double* xq = parentQ + p * 2 * n;
      double* evenI = outI[cls - 1] + 2 * p * n;
      double* evenQ = outQ[cls - 1] + 2 * p * n;
      double* oddI = evenI + n;
      double* oddQ = evenQ + n;
      for (int32_t s = 0; s < n; ++s) {
        evenI[s] = (xi[2 * s] + xi[2 * s + 1]) / 2.0;
        oddI[s] = (xi[2 * s] - xi[2 * s + 1]) / 2.0;
        evenQ[s] = (xq[2 * s] + xq[2 * s + 1]) / 2.0;
        oddQ[s] = (xq[2 * s] - xq[2 * s + 1]) / 2.0;
      }
    }
  }
}

void despreadSlot(Fsp3gppUlSlot& slot) {
  double chipsI[kSlotChips], chipsQ[kSlotChips];
  for (int32_t c = 0; c < kSlotChips; ++c) {
    const std::complex<double> d = wcdma::descrambleChip(slot.chipsI[c], slot.chipsQ[c], slot.codeI[c], slot.codeQ[c]);
    chipsI[c] = d.real();
    chipsQ[c] = d.imag();
  }
  splitIntoClasses(chipsI, chipsQ, slot.symbolI, slot.symbolQ);
}

void checkPilotPolarity(Fsp3gppUlSlot& slot, int32_t symbols, int32_t largest, int32_t smallest) {
  if (slot.slotNumber < 0 || slot.slotNumber >= kSlotsPerFrame) return;
  const double* q = slot.symbolQ[kTopClass - 1];
  uint32_t pattern = 0;
  for (int32_t s = 0; s < symbols; ++s) pattern = (pattern << 1) | (q[s] < 0.0 ? 1u : 0u);
  const UplinkCodewords& words = codewords();
  for (int32_t npilot = largest; npilot >= smallest; --npilot) {
    const uint32_t bits = pattern >> (symbols - npilot);
    const uint32_t pilot = words.pilot[npilot - kSmallestPilotCount][slot.slotNumber];
    if (bits == pilot) return;
    if (bits == (pilot ^ ((1u << npilot) - 1u))) {
      for (int32_t c = 0; c < kLongestSlotChips; ++c) slot.chipsI[c] = -slot.chipsI[c], slot.chipsQ[c] = -slot.chipsQ[c];
      for (int32_t cls = 0; cls < kCodeClasses; ++cls)
        for (int32_t s = 0; s < kSlotChips; ++s) slot.symbolI[cls][s] = -slot.symbolI[cls][s], slot.symbolQ[cls][s] = -slot.symbolQ[cls][s];
      slot.phaseOffset += std::numbers::pi;
      if (slot.phaseOffset > std::numbers::pi) slot.phaseOffset -= 2.0 * std::numbers::pi;
      return;
    }
  }
}

void setDpcchThresholds(const Fsp3gppUlSlot& slot, int32_t controlCode) {
  const double* q = slot.symbolQ[kTopClass - 1] + controlCode * symbolsPerCode(kTopClass);
  double sum = 0.0;
  for (int32_t s = 0; s < kThresholdSymbols; ++s) sum += q[s] * q[s];
  const double reference = std::sqrt(sum / kThresholdSymbols);
  UplinkAnalysisState& state = uplinkState();
  state.work.codeThreshold = reference * state.settings.codeDomainThreshold;
  const double dtx = reference * state.settings.dtxFactor;
  state.work.dtxPower = dtx * dtx;
}

double decideSymbols(const double* x, int32_t n, double dtxPower, double* ideal) {
  double peak = 0.0;
  for (int32_t s = 0; s < n; ++s) peak = std::max(peak, std::fabs(x[s]));
  // The older builds decide by the DTX power alone; the Release-99 build of
  // 2005 takes every symbol as on (amplitude the RMS of all of them).
  double threshold = std::max(kPeakShare * peak * peak, dtxPower);
  if constexpr (kChannelForm) threshold = kDtxDecision ? dtxPower : -1.0;
  double sum = 0.0;
  int32_t on = 0;
  for (int32_t s = 0; s < n; ++s) {
    if (x[s] * x[s] > threshold) {
      sum += x[s] * x[s];
      ++on;
    }
  }
  const double amplitude = on > 0 ? std::sqrt(sum / on) : 0.0;
  for (int32_t s = 0; s < n; ++s)
    ideal[s] = x[s] * x[s] > threshold ? (x[s] < 0.0 ? -amplitude : amplitude) : 0.0;
  return amplitude;
}

double twoLevelAmplitude(double* values, int32_t count) {
  if (count < 2) return 0.0;
  int32_t step = 0;
  double largestChange = 0.0;
  for (int32_t k = 1; k < count; ++k) {
    const double change = std::fabs(values[k] * values[k] - values[k - 1] * values[k - 1]);
    if (change > largestChange) {
      largestChange = change;
      step = k;
    }
  }
  if (step > 0) {
    double earlierMin = values[0] * values[0], earlierMax = earlierMin, earlierSum = 0.0;
    for (int32_t k = 0; k < step; ++k) {
      const double p = values[k] * values[k];
      earlierMin = std::min(earlierMin, p);
      earlierMax = std::max(earlierMax, p);
      earlierSum += p;
    }
    double laterMin = values[step] * values[step], laterMax = laterMin, laterSum = 0.0;
    for (int32_t k = step; k < count; ++k) {
      const double p = values[k] * values[k];
      laterMin = std::min(laterMin, p);
      laterMax = std::max(laterMax, p);
      laterSum += p;
    }
    const bool rises = values[step] * values[step] > values[step - 1] * values[step - 1];
    const bool separate = rises ? laterMin >= earlierMax : laterMax <= earlierMin;
    const double earlierMean = earlierSum / step, laterMean = laterSum / (count - step);
    if (separate && laterMean > 0.0) {
      const double scale = std::sqrt(earlierMean / laterMean);
      for (int32_t k = step; k < count; ++k) values[k] *= scale;
      return std::sqrt(earlierMean);
    }
  }
  double sum = 0.0;
  for (int32_t k = 0; k < count; ++k) sum += values[k] * values[k];
  return std::sqrt(sum / count);
}

void analyseCodes(Fsp3gppUlSlot& slot, int32_t firstClass) {
  const double dtxPower = uplinkState().work.dtxPower;
  for (int32_t cls = 1; cls < firstClass; ++cls) {
    std::fill(slot.idealI[cls - 1], slot.idealI[cls - 1] + kSlotChips, 0.0);
    std::fill(slot.idealQ[cls - 1], slot.idealQ[cls - 1] + kSlotChips, 0.0);
    for (int32_t k = 0; k < (1 << cls); ++k) {
      const int32_t node = codeNode(cls, k);
      slot.originOffsetI[node] = slot.originOffsetQ[node] = 0.0;
      slot.codeRmsI[node] = slot.codeRmsQ[node] = 0.0;
      gAmplitudes.i[node] = gAmplitudes.q[node] = 0.0;
    }
  }
  for (int32_t cls = firstClass; cls <= kTopClass; ++cls) {
    const int32_t n = symbolsPerCode(cls);
    for (int32_t k = 0; k < (1 << cls); ++k) {
      const int32_t node = codeNode(cls, k);
      double* xi = SymbolsOf(slot.symbolI, cls, k);
      double* xq = SymbolsOf(slot.symbolQ, cls, k);
      double* ui = SymbolsOf(slot.idealI, cls, k);
      double* uq = SymbolsOf(slot.idealQ, cls, k);
      decideSymbols(xi, n, dtxPower, ui);
      decideSymbols(xq, n, dtxPower, uq);
      std::complex<double> sum = 0.0;
      for (int32_t s = 0; s < n; ++s) {
        const double magnitude = std::hypot(ui[s], uq[s]);
        if (magnitude > 0.0) sum += std::complex<double>(xi[s], xq[s]) * std::complex<double>(ui[s], -uq[s]) / magnitude;
      }
      const double magnitude = std::abs(sum);
      const double cosPsi = magnitude > 0.0 ? sum.real() / magnitude : 1.0;
      const double sinPsi = magnitude > 0.0 ? sum.imag() / magnitude : 0.0;
      double offsetI = 0.0, offsetQ = 0.0, powerI = 0.0, powerQ = 0.0;
      for (int32_t s = 0; s < n; ++s) {
        const double i = xi[s] * cosPsi + xq[s] * sinPsi;
        const double q = xq[s] * cosPsi - xi[s] * sinPsi;
        xi[s] = i;
        xq[s] = q;
        offsetI += i - ui[s];
        offsetQ += q - uq[s];
        powerI += i * i;
        powerQ += q * q;
      }
      slot.originOffsetI[node] = offsetI / n;
      slot.originOffsetQ[node] = offsetQ / n;
      slot.codeRmsI[node] = std::sqrt(powerI / n);
      slot.codeRmsQ[node] = std::sqrt(powerQ / n);
      gAmplitudes.i[node] = decideSymbols(xi, n, dtxPower, ui);
      gAmplitudes.q[node] = decideSymbols(xq, n, dtxPower, uq);
    }
  }
}

int32_t detectActiveCode(Fsp3gppUlSlot& slot, uint32_t classMask, int32_t code256, int32_t branch) {
  const double threshold = uplinkState().work.codeThreshold;
  int32_t result = -1, resultNode = 0;
  int32_t best = 0;
  double list[kSlotChips / 2];
  for (int32_t cls = 1; cls <= kTopClass; ++cls) {
    if ((classMask & (1u << cls)) == 0) continue;
    const int32_t code = code256 >> (kTopClass - cls);
    const int32_t node = codeNode(cls, code);
    const double amplitude = branch == kBranchI ? gAmplitudes.i[node] : gAmplitudes.q[node];
    if (!(amplitude >= threshold)) continue;
    const int32_t n = symbolsPerCode(cls);
    const double* x = SymbolsOf(branch == kBranchI ? slot.symbolI : slot.symbolQ, cls, code);
    int32_t count = 0, small = 0;
    for (int32_t s = 0; s < n; ++s) {
      if (std::fabs(x[s]) >= kListShare * amplitude)
        list[count++] = std::fabs(x[s]);
      else
        ++small;
    }
    const double level = twoLevelAmplitude(list, count);
    int32_t inBand = 0;
    for (int32_t k = 0; k < count; ++k)
      if (list[k] > (1.0 - kLevelBand) * level && list[k] < (1.0 + kLevelBand) * level) ++inBand;
    if ((small + inBand) * 100 / n <= kCoveragePercent) continue;
    const int32_t coverage = inBand * kSlotChips / n;
    if (coverage < best) break;
    if (coverage >= kLeastCoverage) {
      result = cls;
      resultNode = node;
      best = coverage;
    }
  }
  if (result < 0) return -1;
  slot.active[resultNode] |= static_cast<uint8_t>(branch);
  return result;
}

void resetChannels(Fsp3gppUlSlot& slot, int32_t controlCode) {
  std::fill(slot.active, slot.active + kCodeNodes, uint8_t{0});
  for (Fsp3gppUlConfig& config : slot.configs) {
    config = Fsp3gppUlConfig{};
    config.channels[kChannelDpcch] = {kTopClass, controlCode, kBranchQ};
  }
  slot.configurations = 0;
}

void detectDpchChannels(Fsp3gppUlSlot& slot) {
  resetChannels(slot, 0);
  slot.active[codeNode(kTopClass, 0)] = kBranchQ;
  const uint32_t top = 1u << kTopClass;
  const auto found = [](int32_t cls) { return cls > 0 ? 1 : 0; };
  int32_t count = 0;
  count += found(detectActiveCode(slot, top, 1, kBranchI));
  count += found(detectActiveCode(slot, top, 32, kBranchQ));
  count += found(detectActiveCode(slot, top, 33, kBranchQ));
  count += found(detectActiveCode(slot, (1u << 2) | top, 64, kBranchQ));
  count += found(detectActiveCode(slot, Classes(2, kTopClass), 64, kBranchI));
  const int32_t u = detectActiveCode(slot, Classes(1, kTopClass), 128, kBranchI);
  count += found(u);
  if (u > 1) count += found(detectActiveCode(slot, 1u << 2, 192, kBranchI));
  const int32_t w = detectActiveCode(slot, Classes(1, kTopClass), 128, kBranchQ);
  if (w == 1) {
    count += 1;
  } else if (w > 1) {
    count += 1 + found(detectActiveCode(slot, 1u << 2, 192, kBranchQ));
  }
  for (Fsp3gppUlConfig& config : slot.configs) config.unassigned = count;
  MatchConfiguration1(slot, slot.configs[0]);
  MatchConfiguration2(slot, slot.configs[1]);
  MatchConfiguration3(slot, slot.configs[2]);
  for (int32_t c = 0; c < kConfigurations; ++c)
    if (slot.configs[c].unassigned + slot.configs[c].contradicting < 1) slot.configurations |= 1 << c;
}

void analyseDpchCodeDomain(Fsp3gppUlSlot& slot) {
  constexpr int32_t kDpchPilotSymbols = 8, kDpchLargestPilot = 8, kDpchSmallestPilot = 3;
  despreadSlot(slot);
  checkPilotPolarity(slot, kDpchPilotSymbols, kDpchLargestPilot, kDpchSmallestPilot);
  setDpcchThresholds(slot, 0);
  analyseCodes(slot, 1);
  if constexpr (kRelease == 5)
    chooseHsDpcchByDpdchCount(slot);
  else if constexpr (kRelease99Of2004)
    chooseHsDpcchByEnergy(slot);
  else if constexpr (kRelease99)
    slot.hsDpcchCode = -1;
  else
    detectDpchChannels(slot);
}

}  // namespace fsp::uplink
