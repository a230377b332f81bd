// Timeslot modulation quality (see timeslot_quality.h).

#include "timeslot_quality.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "channel_form.h"
#include "code_domain.h"
#include "uplink_build.h"
#include "fsp/shared/wcdma/wcdma_chips.h"

namespace fsp::uplink {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kPowerFloor = 1e-20;
constexpr double kDegreesPerRadian = 57.29577951308232;

struct QualityScratch {
  double measuredI[kLongestSlotChips], measuredQ[kLongestSlotChips];
  double referenceI[kLongestSlotChips], referenceQ[kLongestSlotChips];
  double levelI[2][kSlotChips], levelQ[2][kSlotChips];  // expansion buffers
};
QualityScratch gScratch;

bool IsPreamble(const Fsp3gppUlSlot& slot) { return (slot.kind & kKindPreamble) != 0; }

bool HoldsChips(const Fsp3gppUlSlot& slot) {
  if (slot.codeI == nullptr || slot.codeQ == nullptr) return false;
  return IsPreamble(slot) ? slot.length >= 1 && slot.length <= kLongestSlotChips : slot.length == kSlotChips;
}

// The first class of the per-code analysis of the slot's kind.
int32_t FirstClass(const Fsp3gppUlSlot& slot) {
  if ((slot.kind & kKindPrach) != 0) return 5;
  if ((slot.kind & kKindPcpch) != 0) return 3;
  return 1;
}

// Inverse expansion of all codes of class c (symbols in `from`) into the
// codes of class c - 1 (into `to`): a parent's 2n symbols are a0 + b0,
// a0 - b0, a1 + b1, ... of its children 2p (a) and 2p + 1 (b).
void Expand(int32_t codeClass, const double* from, double* to) {
  const int32_t n = symbolsPerCode(codeClass);
  for (int32_t p = 0; p < (1 << (codeClass - 1)); ++p) {
    const double* a = from + 2 * p * n;
    const double* b = a + n;
    double* out = to + 2 * p * n;
    for (int32_t s = 0; s < n; ++s) {
      out[2 * s] = a[s] + b[s];
      out[2 * s + 1] = a[s] - b[s];
    }
  }
}

// The reference of a slot with symbols: the chosen ideal symbols summed
// class by class and expanded down to the chips, then scrambled.
void BuildSymbolReference(const Fsp3gppUlSlot& slot, double* refI, double* refQ) {
  const UplinkAnalysisState& state = uplinkState();
  double* accI = gScratch.levelI[0];
  double* accQ = gScratch.levelQ[0];
  double* nextI = gScratch.levelI[1];
  double* nextQ = gScratch.levelQ[1];
  std::fill_n(accI, kSlotChips, 0.0);
  std::fill_n(accQ, kSlotChips, 0.0);
  const int32_t top = kCodeClasses;
  const auto add = [&](int32_t cls, int32_t k, bool useI, bool useQ) {
    const int32_t n = symbolsPerCode(cls);
    for (int32_t s = 0; s < n; ++s) {
      if (useI) accI[k * n + s] += slot.idealI[cls - 1][k * n + s];
      if (useQ) accQ[k * n + s] += slot.idealQ[cls - 1][k * n + s];
    }
  };
  int32_t lowest = top;
  if (!kChannelForm && state.settings.activeClass > 0) {
    const Fsp3gppUlChannel& dpcch = slot.configs[0].channels[kChannelDpcch];
    const int32_t dpcchNode = codeNode(top, dpcch.code);
    const double dpcchRms = dpcch.branch == kBranchI ? slot.codeRmsI[dpcchNode] : slot.codeRmsQ[dpcchNode];
    const double threshold = dpcchRms * state.settings.codeDomainThreshold;
    for (int32_t k = 0; k < (1 << top); ++k)
      add(top, k, slot.codeRmsI[codeNode(top, k)] > threshold, slot.codeRmsQ[codeNode(top, k)] > threshold);
  } else {
    // The detected codes; the older builds' fixed channels with the data
    // channel at one class.
    const uint8_t* active = slot.active;
    lowest = FirstClass(slot);
    if constexpr (kChannelForm) {
      static uint8_t channelNodes[kCodeNodes];
      referenceNodes(slot, channelNodes);
      active = channelNodes;
      lowest = 1;
    }
    for (int32_t cls = top; cls >= lowest; --cls) {
      for (int32_t k = 0; k < (1 << cls); ++k) {
        const uint8_t flags = active[codeNode(cls, k)];
        if (flags != 0) add(cls, k, (flags & kBranchI) != 0, (flags & kBranchQ) != 0);
      }
      if (cls == lowest) break;
      Expand(cls, accI, nextI);
      Expand(cls, accQ, nextQ);
      std::swap(accI, nextI);
      std::swap(accQ, nextQ);
    }
  }
  for (int32_t cls = lowest; cls >= 1; --cls) {
    Expand(cls, accI, nextI);
    Expand(cls, accQ, nextQ);
    std::swap(accI, nextI);
    std::swap(accQ, nextQ);
  }
  for (int32_t c = 0; c < kSlotChips; ++c)
    wcdma::rescrambleChip({accI[c], accQ[c]}, slot.codeI[c], slot.codeQ[c], refI + c, refQ + c);
}

double Fold(double x) {
  while (x > kPi) x -= 2.0 * kPi;
  while (x <= -kPi) x += 2.0 * kPi;
  return x;
}

double Angle(double i, double q) { return (i == 0.0 && q == 0.0) ? 0.0 : std::atan2(q, i); }

// Weighted straight-line fit of the phase difference over the chips 96 ..
// L - 97; false when too few chips or no weight.
bool FitResidual(const double* mI, const double* mQ, const double* rI, const double* rQ, int32_t length,
                 double& phase, double& slope) {
  int32_t first = kEdgeChips;
  const int32_t last = length - kEdgeChips - 1;
  while (first <= last && mI[first] == 0.0 && mQ[first] == 0.0) ++first;
  const int32_t count = std::min(last - first + 1, kLongestSlotChips);
  if (count < 1 || 2 * count < length - 2 * kEdgeChips) return false;
  double sw = 0.0, swx = 0.0, swy = 0.0, swxx = 0.0, swxy = 0.0;
  for (int32_t k = first; k < first + count; ++k) {
    const double w = mI[k] * mI[k] + mQ[k] * mQ[k];
    if (w == 0.0) continue;
    const double d = Fold(Angle(mI[k], mQ[k]) - Angle(rI[k], rQ[k]));
    sw += w;
    swx += w * k;
    swy += w * d;
    swxx += w * k * k;
    swxy += w * k * d;
  }
  if (sw == 0.0) return false;
  const double spread = sw * swxx - swx * swx;
  if (spread == 0.0) return false;
  slope = (sw * swxy - swx * swy) / spread;
  phase = (swy - slope * swx) / sw;
  return true;
}

void Derotate(double* i, double* q, int32_t length, double phase, double slope) {
  for (int32_t k = 0; k < length; ++k) {
    const double a = -(phase + slope * k);
    const double c = std::cos(a), s = std::sin(a);
    const double x = i[k] * c - q[k] * s;
    const double y = i[k] * s + q[k] * c;
    i[k] = x;
    q[k] = y;
  }
}

// The error chips, descrambled, split into the codes of every class like the
// despreading.
struct ErrorDomain {
  double chipsI[kSlotChips], chipsQ[kSlotChips];
  double symbolsI[kCodeClasses][kSlotChips], symbolsQ[kCodeClasses][kSlotChips];
};
ErrorDomain gErrors;

double SquaredSum(const double* x, int32_t n) {
  double sum = 0.0;
  for (int32_t s = 0; s < n; ++s) sum += x[s] * x[s];
  return sum;
}

// The peak code-domain errors of a slot from its measured and reference
// chips: the error chips descrambled with the slot's code, so that they
// split into the channelisation codes as the measured chips did.
void ComputePcde(Fsp3gppUlSlot& slot, const double* mI, const double* mQ, const double* rI, const double* rQ,
                 double measuredPower) {
  const int32_t pcdeClass = uplinkState().settings.pcdeClass;
  PcdeBlock& block = slot.pcde;
  block = PcdeBlock{};
  block.pcdeClass = pcdeClass;
  wcdma::descrambledErrorChips(mI, mQ, rI, rQ, slot.codeI, slot.codeQ, kSlotChips, gErrors.chipsI, gErrors.chipsQ);
  splitIntoClasses(gErrors.chipsI, gErrors.chipsQ, gErrors.symbolsI, gErrors.symbolsQ);
  double maxPcde = 0.0, maxActive = 0.0;
  bool havePcde = false, haveActive = false;
  for (int32_t cls = 1; cls <= kCodeClasses; ++cls) {
    const int32_t n = symbolsPerCode(cls);
    for (int32_t k = 0; k < (1 << cls); ++k) {
      const uint8_t flags = slot.active[codeNode(cls, k)];
      if (cls != pcdeClass && flags == 0) continue;
      const double errorI = SquaredSum(gErrors.symbolsI[cls - 1] + k * n, n);
      const double errorQ = SquaredSum(gErrors.symbolsQ[cls - 1] + k * n, n);
      if (cls == pcdeClass) {
        if (!havePcde || errorI > maxPcde) maxPcde = errorI, block.pcdeCode = k, block.pcdeBranch = kBranchI;
        havePcde = true;
        if (errorQ > maxPcde) maxPcde = errorQ, block.pcdeCode = k, block.pcdeBranch = kBranchQ;
      }
      if ((flags & kBranchI) != 0 && (!haveActive || errorI > maxActive)) {
        maxActive = errorI, block.activeClass = cls, block.activeCode = k, block.activeBranch = kBranchI;
        haveActive = true;
      }
      if ((flags & kBranchQ) != 0 && (!haveActive || errorQ > maxActive)) {
        maxActive = errorQ, block.activeClass = cls, block.activeCode = k, block.activeBranch = kBranchQ;
        haveActive = true;
      }
    }
  }
  block.pcde = static_cast<double>(1 << pcdeClass) * maxPcde / measuredPower;
  block.activePeak = haveActive ? static_cast<double>(1 << block.activeClass) * maxActive / measuredPower : 0.0;
}

}  // namespace

int32_t buildTimeslotIQ(Fsp3gppUlSlot& slot, double* measuredI, double* measuredQ, double* referenceI,
                        double* referenceQ) {
  if (!HoldsChips(slot)) return -1;
  const int32_t length = slot.length;
  if (IsPreamble(slot)) {
    const double c = std::sqrt((slot.codeRmsI[0] * slot.codeRmsI[0] + slot.codeRmsQ[0] * slot.codeRmsQ[0]) / 2.0);
    for (int32_t k = 0; k < length; ++k) {
      referenceI[k] = slot.chipsI[k] >= 0.0 ? c : -c;
      referenceQ[k] = slot.chipsQ[k] >= 0.0 ? c : -c;
    }
  } else {
    BuildSymbolReference(slot, referenceI, referenceQ);
  }
  std::copy_n(slot.chipsI, length, measuredI);
  std::copy_n(slot.chipsQ, length, measuredQ);
  double phase = 0.0, slope = 0.0;
  if (!FitResidual(measuredI, measuredQ, referenceI, referenceQ, length, phase, slope)) return length;
  slot.quality.residualPhase = phase;
  slot.quality.residualFrequency = slope;
  Derotate(measuredI, measuredQ, length, phase, slope);
  double offsetI = 0.0, offsetQ = 0.0;
  for (int32_t k = 0; k < length; ++k) {
    offsetI += measuredI[k] - referenceI[k];
    offsetQ += measuredQ[k] - referenceQ[k];
  }
  offsetI /= length;
  offsetQ /= length;
  slot.originOffsetI[0] = offsetI;
  slot.originOffsetQ[0] = offsetQ;
  fsp::wcdma::FspSettings& fsp = uplinkState().fsp;
  fsp.originOffsetI = offsetI;
  fsp.originOffsetQ = offsetQ;
  if ((uplinkState().record.modeFlags & kModeOriginOffsetCorrection) != 0) {
    for (int32_t k = 0; k < length; ++k) {
      measuredI[k] -= offsetI;
      measuredQ[k] -= offsetQ;
    }
    if (FitResidual(measuredI, measuredQ, referenceI, referenceQ, length, phase, slope)) {
      slot.quality.residualPhase += phase;
      slot.quality.residualFrequency += slope;
      Derotate(measuredI, measuredQ, length, phase, slope);
    }
  }
  return length;
}

bool ensureQuality(Fsp3gppUlSlot& slot) {
  if (!HoldsChips(slot)) return false;
  if (slot.quality.evmRms >= 0.0) return true;
  const int32_t length =
      buildTimeslotIQ(slot, gScratch.measuredI, gScratch.measuredQ, gScratch.referenceI, gScratch.referenceQ);
  if (length < 1) return false;
  const double* mI = gScratch.measuredI;
  const double* mQ = gScratch.measuredQ;
  const double* rI = gScratch.referenceI;
  const double* rQ = gScratch.referenceQ;
  const bool ignoreEdges = (uplinkState().record.modeFlags & kModeIgnore25us) != 0;
  const int32_t first = ignoreEdges ? std::min(kEdgeChips, length) : 0;
  const int32_t last = ignoreEdges ? std::max(first, length - kEdgeChips) : length;  // one past
  const int32_t used = last - first;
  double pm = 0.0, pr = 0.0, errorSum = 0.0, errorPeak = 0.0, magnitudeSum = 0.0, magnitudePeak = 0.0;
  double phaseSum = 0.0, phasePeak = 0.0;
  std::complex<double> correlation = 0.0;
  for (int32_t k = first; k < last; ++k) {
    const double m2 = mI[k] * mI[k] + mQ[k] * mQ[k];
    const double r2 = rI[k] * rI[k] + rQ[k] * rQ[k];
    pm += m2;
    pr += r2;
    const double eI = mI[k] - rI[k], eQ = mQ[k] - rQ[k];
    const double e2 = eI * eI + eQ * eQ;
    errorSum += e2;
    errorPeak = std::max(errorPeak, e2);
    const double dm = std::fabs(std::sqrt(m2) - std::sqrt(r2));
    magnitudeSum += dm * dm;
    magnitudePeak = std::max(magnitudePeak, dm);
    double dp = std::fabs(std::atan2(mQ[k], mI[k]) - std::atan2(rQ[k], rI[k]));
    if (dp > kPi) dp = 2.0 * kPi - dp;
    phaseSum += dp;
    phasePeak = std::max(phasePeak, dp);
    correlation += std::complex<double>(mI[k], mQ[k]) * std::complex<double>(rI[k], -rQ[k]);
  }
  pm = std::max(pm, kPowerFloor);
  pr = std::max(pr, kPowerFloor);
  const double n = std::max(used, 1);
  QualityBlock& q = slot.quality;
  q.evmPeak = std::sqrt(n * errorPeak / pm);
  q.magnitudeErrorRms = std::sqrt(magnitudeSum / pm);
  q.magnitudeErrorPeak = magnitudePeak / std::sqrt(pm / n);
  q.phaseErrorMean = phaseSum * 180.0 / (n * kPi);
  q.phaseErrorPeak = phasePeak * kDegreesPerRadian;
  q.rho = std::norm(correlation) / (pr * pm);
  q.referencePower = pr / n;
  if (!IsPreamble(slot)) {
    // The code-domain error uses every chip of the slot, in ignore-25-us
    // mode too, against the power of all of them.
    double allPower = 0.0;
    for (int32_t k = 0; k < length; ++k) allPower += mI[k] * mI[k] + mQ[k] * mQ[k];
    if constexpr (kChannelForm)
      channelFormPcde(slot, q.referencePower);
    else
      ComputePcde(slot, mI, mQ, rI, rQ, std::max(allPower, kPowerFloor));
  } else {
    slot.pcde = PcdeBlock{};
  }
  q.evmRms = std::sqrt(errorSum / pm);  // last: marks the block as computed
  return true;
}

double wrapPhase(double x) {
  x -= 2.0 * kPi * std::trunc(x / (2.0 * kPi));
  if (x <= -kPi)
    x += 2.0 * kPi;
  else if (x > kPi)
    x -= 2.0 * kPi;
  return x;
}

void timeslotPhase(const Fsp3gppUlSlot& slot, double& start, double& end) {
  const double r = uplinkState().work.samplesPerChip;
  start = wrapPhase(slot.phaseOffset + slot.quality.residualPhase);
  end = wrapPhase(start + (slot.frequencyError * r + slot.quality.residualFrequency) * slot.length);
}

}  // namespace fsp::uplink
