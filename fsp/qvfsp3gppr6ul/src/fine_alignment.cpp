// Fine alignment of uplink slots (see fine_alignment.h).

#include "fine_alignment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "fsp/shared/wcdma/wcdma_chips.h"
#include "uplink_build.h"
#include "fsp/iq_routines.h"
#include "uplink_codes.h"
#include "uplink_conditioning.h"

namespace fsp::uplink {

namespace {

constexpr int32_t kBlockChips = 256;
constexpr int32_t kMaxBlocks = kLongestSlotChips / kBlockChips;
constexpr int32_t kFrequencySteps = 32;  // each side of the current frequency

// The pass table of a build: first position step R / firstStepDivisor,
// candidates start - before f .. start + after f, the step and the
// frequency span divided after each pass; passes scored with the ratio
// metric.
struct AlignmentPasses {
  int32_t passes;
  double firstStepDivisor;
  int32_t before, after;
  double positionDivisors[6];
  double spanDivisors[6];
  int32_t ratioPasses;
};

constexpr AlignmentPasses kRelease6Passes{5, 32.0, 15, 16, {2, 4, 8, 16, 16}, {8, 8, 16, 16, 16}, 2};
// Release 5 and the Release-99 build of 2005 start at R/16 and make a sixth
// pass at the finest step and span.
constexpr AlignmentPasses kSixPasses{6, 16.0, 15, 16, {2, 4, 8, 16, 16, 16}, {8, 8, 16, 16, 16, 16}, 6};
// The Release-99 build of 2004: four passes of 31 positions, each dividing
// step and span by 16.
constexpr AlignmentPasses kFourPasses{4, 32.0, 15, 15, {16, 16, 16, 16}, {16, 16, 16, 16}, 4};
constexpr AlignmentPasses kPasses = !kChannelForm ? kRelease6Passes : kRelease99Of2004 ? kFourPasses : kSixPasses;

// The smallest power the older builds' ratio metric adds to both sums (the
// Release-99 build of 2004 forms no mean power, so it adds this alone).
constexpr double kSmallestRatioTerm = 1e-10;
constexpr double kPi = std::numbers::pi;

struct AlignmentScratch {
  double chipsI[kLongestSlotChips], chipsQ[kLongestSlotChips];
  double turnedI[kLongestSlotChips], turnedQ[kLongestSlotChips];
};

AlignmentScratch gScratch;

struct Scorer {
  const Fsp3gppUlSlot& slot;
  const uint8_t* wanted;
  const uint8_t* reference;
  int32_t blocks;
  double meanPower;
  double wRe[kMaxBlocks], wIm[kMaxBlocks], rRe[kMaxBlocks], rIm[kMaxBlocks];

  void Correlate(const double* i, const double* q) {
    blockCorrelations(i, q, slot.codeI, slot.codeQ, wanted, blocks, wRe, wIm);
    blockCorrelations(i, q, slot.codeI, slot.codeQ, reference, blocks, rRe, rIm);
  }
  double Ratio() const { return ratioMetric(wRe, wIm, rRe, rIm, blocks, meanPower); }
  double Differential() const { return differentialMetric(wRe, wIm, rRe, rIm, blocks, meanPower); }
  double SignAligned() const { return signAlignedMetric(wRe, wIm, rRe, rIm, blocks); }
};

// Chips of the slot from position t, de-rotated by u radians per chip.
void ChipsAt(double t, double u, int32_t length, double* i, double* q) {
  resampleStream(t, length, i, q);
  if (u != 0.0) derotateIQ(i, q, 0.0, u, length, i, q);
}

}  // namespace

void blockCorrelations(const double* chipsI, const double* chipsQ, const uint8_t* codeI, const uint8_t* codeQ,
                       const uint8_t* channelCode, int32_t blocks, double* outRe, double* outIm) {
  for (int32_t b = 0; b < blocks; ++b) {
    double re = 0.0, im = 0.0;
    for (int32_t k = 0; k < kBlockChips; ++k) {
      const int32_t c = b * kBlockChips + k;
      const std::complex<double> d = wcdma::descrambleChip(chipsI[c], chipsQ[c], codeI[c], codeQ[c]);
      if (channelCode[k] == 0) {
        re += d.real();
        im += d.imag();
      } else {
        re -= d.real();
        im -= d.imag();
      }
    }
    outRe[b] = re;
    outIm[b] = im;
  }
}

double ratioMetric(const double* wRe, const double* wIm, const double* rRe, const double* rIm, int32_t blocks,
                   double meanPower) {
  double wanted = 0.0, reference = 0.0;
  for (int32_t b = 0; b < blocks; ++b) {
    wanted += wRe[b] * wRe[b] + wIm[b] * wIm[b];
    reference += rRe[b] * rRe[b] + rIm[b] * rIm[b];
  }
  const double added = kChannelForm ? std::max(meanPower, kSmallestRatioTerm) : meanPower;
  return (added + wanted) / (added + reference);
}

double differentialMetric(const double* wRe, const double* wIm, const double* rRe, const double* rIm,
                          int32_t blocks, double meanPower) {
  double sum = meanPower;
  for (int32_t b = 0; b + 1 < blocks; b += 2) {
    const double dot = wRe[b + 1] * wRe[b] + wIm[b + 1] * wIm[b];  // Re(w_odd conj(w_even))
    const double sign = dot >= 0.0 ? -1.0 : 1.0;
    const double re = wRe[b + 1] + sign * wRe[b], im = wIm[b + 1] + sign * wIm[b];
    sum += re * re + im * im;
  }
  for (int32_t b = 0; b < blocks; ++b) sum += rRe[b] * rRe[b] + rIm[b] * rIm[b];
  return 1.0 / sum;
}

double signAlignedMetric(const double* wRe, const double* wIm, const double* rRe, const double* rIm,
                         int32_t blocks) {
  if (blocks < 1) return 0.0;
  double re = wRe[0], im = wIm[0], reference = 0.0;
  for (int32_t b = 1; b < blocks; ++b) {
    const double dot = wRe[b] * wRe[0] + wIm[b] * wIm[0];
    const double sign = dot >= 0.0 ? 1.0 : -1.0;
    re += sign * wRe[b];
    im += sign * wIm[b];
  }
  for (int32_t b = 0; b < blocks; ++b) reference += rRe[b] * rRe[b] + rIm[b] * rIm[b];
  return re * re + im * im - reference;
}

void alignSlot(Fsp3gppUlSlot& slot, const uint8_t* wantedCode, const uint8_t* referenceCode) {
  const UplinkWork& work = uplinkState().work;
  const bool preamble = (slot.kind & kKindPreamble) != 0;
  const int32_t length = slot.length;
  Scorer scorer{slot, wantedCode, referenceCode, length / kBlockChips, work.meanPower, {}, {}, {}, {}};
  double step = work.samplesPerChip / kPasses.firstStepDivisor;
  double u = 0.0;
  double span = kPi / 256.0;
  for (int32_t pass = 0; pass < kPasses.passes; ++pass) {
    const double s0 = slot.start;
    const bool ratio = preamble || pass < kPasses.ratioPasses;
    double best = 0.0;
    for (int32_t m = -kPasses.before; m <= kPasses.after; ++m) {
      const double t = s0 + m * step;
      if (t < 0.0 || !chipStreamFits(t, length)) continue;
      ChipsAt(t, u, length, gScratch.chipsI, gScratch.chipsQ);
      scorer.Correlate(gScratch.chipsI, gScratch.chipsQ);
      const double score = ratio ? scorer.Ratio() : scorer.Differential();
      if (score > best) {
        best = score;
        slot.start = t;
      }
    }
    step /= kPasses.positionDivisors[pass];
    if (work.frequencySearch && chipStreamFits(slot.start, length)) {
      ChipsAt(slot.start, u, length, gScratch.chipsI, gScratch.chipsQ);
      double bestScore = -std::numeric_limits<double>::infinity();
      double bestOffset = 0.0;
      for (int32_t f = -kFrequencySteps; f <= kFrequencySteps; ++f) {
        const double offset = span * f / kFrequencySteps;
        derotateIQ(gScratch.chipsI, gScratch.chipsQ, 0.0, offset, length, gScratch.turnedI, gScratch.turnedQ);
        scorer.Correlate(gScratch.turnedI, gScratch.turnedQ);
        const double score = preamble ? scorer.SignAligned() : scorer.Differential();
        if (score > bestScore) {
          bestScore = score;
          bestOffset = offset;
        }
      }
      u += bestOffset;
      span /= kPasses.spanDivisors[pass];
    }
  }
  ChipsAt(slot.start, u, length, slot.chipsI, slot.chipsQ);
  slot.frequencyError = work.frequencySearch ? u / work.samplesPerChip : 0.0;
  scorer.Correlate(slot.chipsI, slot.chipsQ);
  // A slot whose pilot bits are checked afterwards takes the phase of the
  // squared block correlations, which the data bits of its wanted channel
  // do not cancel (a plain sum is noise when the bits sum to zero); its
  // ambiguity of pi is what the pilot check resolves. Other slots take the
  // phase of the plain sum.
  const bool pilotFollows = !preamble && slot.slotNumber >= 0 && (slot.kind & (kKindDpch | kKindPcpch)) != 0;
  double sumRe = 0.0, sumIm = 0.0;
  for (int32_t b = 0; b < scorer.blocks; ++b) {
    if (pilotFollows) {
      sumRe += scorer.wRe[b] * scorer.wRe[b] - scorer.wIm[b] * scorer.wIm[b];
      sumIm += 2.0 * scorer.wRe[b] * scorer.wIm[b];
    } else {
      sumRe += scorer.wRe[b];
      sumIm += scorer.wIm[b];
    }
  }
  double theta = (sumRe == 0.0 && sumIm == 0.0) ? 0.0 : std::atan2(sumIm, sumRe);
  if (pilotFollows) theta /= 2.0;
  double turned = preamble ? theta - kPi / 4.0 : theta + kPi / 2.0;
  if (turned > kPi) turned -= 2.0 * kPi;
  derotateIQ(slot.chipsI, slot.chipsQ, turned, 0.0, length, slot.chipsI, slot.chipsQ);
  slot.phaseOffset = turned;
}

}  // namespace fsp::uplink
