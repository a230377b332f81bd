// PRACH and PCPCH preamble and message detection (see random_access.h).

#include "random_access.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "code_domain.h"
#include "fsp/shared/wcdma/wcdma_chips.h"
#include "dpch_search.h"
#include "fine_alignment.h"
#include "preamble_dump.h"
#include "uplink_build.h"
#include "uplink_codes.h"
#include "uplink_conditioning.h"

namespace fsp::uplink {

namespace {

constexpr int32_t kWindow = kSlotChips;
constexpr int32_t kEarlyBlocks = 4;
constexpr int32_t kMessageBlocks = 16;
constexpr int32_t kPreambleBlocks = 4;
constexpr int32_t kSlotPhases = 15;
constexpr int32_t kMessageCodeStart = 4096;       // the message part's long code starts here
constexpr int32_t kPreambleOffsets[] = {0, 1792, 3840};
constexpr int32_t kPreambleUnit = 256;
constexpr int32_t kShortestPreamble = 512;
constexpr int32_t kRepetition = 256;              // the short code's period
constexpr int32_t kPcpchPilotSymbols = 6, kPcpchLargestPilot = 6, kPcpchSmallestPilot = 5;
// The control-part block signs: C(16, 15).
constexpr int8_t kControlSigns[kMessageBlocks] = {1, -1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1, -1, -1, 1};

struct AccessScratch {
  double chipsI[kWindow + kMetricChips], chipsQ[kWindow + kMetricChips];
  double coherence[2][kSlotPhases][kWindow];
};
AccessScratch gAccess;

enum class Win { kNone, kMessage, kPreamble };

struct Winner {
  Win kind = Win::kNone;
  double metric = 0.0;
  int32_t phase = 0;
  int32_t index = 0;
  int32_t segment = 0;    // slot phase of a message, preamble offset index
  int32_t signature = 0;
  double energy = 0.0;    // sum of the signature powers of a preamble win
};

// In-place 16-point Hadamard transform in the natural (Sylvester) order:
// output r correlates with the row (-1)^popcount(r & c), which is the OVSF
// code C(16, reversed bits of r).
void Hadamard16(double* x) {
  for (int32_t half = 1; half < kSignatureChips; half *= 2)
    for (int32_t i = 0; i < kSignatureChips; i += 2 * half)
      for (int32_t j = i; j < i + half; ++j) {
        const double a = x[j], b = x[j + half];
        x[j] = a + b;
        x[j + half] = a - b;
      }
}

// 2 max P - sum P over the 16 signature powers P; `sum` gets sum P.
double PeakExcess(const double* accI, const double* accQ, int32_t& index, double& sum) {
  double largest = -1.0;
  sum = 0.0;
  for (int32_t k = 0; k < kSignatures; ++k) {
    const int32_t r = reverseSignatureBits(k);
    const double p = accI[r] * accI[r] + accQ[r] * accQ[r];
    sum += p;
    if (p > largest) {
      largest = p;
      index = k;
    }
  }
  return 2.0 * largest - sum;
}

// The preamble measurement of a preamble win at time `win` (offset g,
// signature k); false when fewer than 512 chips remain.
bool MeasurePreamble(Fsp3gppUlSlot& slot, double win, int32_t g, int32_t k, double limit) {
  const double r = uplinkState().work.samplesPerChip;
  const UplinkCodeTables& codes = codeTables();
  double e = win - g * r;
  int32_t skipped = 0;
  if (e < 0.0) {
    skipped = kPreambleUnit * static_cast<int32_t>(1.0 - e / (kPreambleUnit * r));
    e += skipped * r;
  }
  int32_t length = kPreambleCodeChips - skipped;
  const double end = win + (kPreambleCodeChips - g) * r;
  if (end > limit) length -= kPreambleUnit * static_cast<int32_t>((end - limit) / (kPreambleUnit * r) + 1.0);
  if (length < kShortestPreamble) return false;
  slot.kind |= kKindPreamble;
  slot.signature = k;
  slot.start = e;
  slot.length = length;
  slot.frequencyError = 0.0;
  slot.slotNumber = -1;
  slot.codeOffset = skipped;
  slot.codeI = codes.preambleI + skipped;
  slot.codeQ = codes.preambleQ + skipped;
  slot.configurations = 0;
  slot.quality.evmRms = -1.0;
  const int32_t row = kSignatures * reverseSignatureBits(k);
  alignSlot(slot, codes.ovsf[row], codes.ovsf[row == 0 ? 128 : 0]);
  if constexpr (kRelease99Of2004) dumpPreambleChips(slot);
  double largest = 0.0, powerI = 0.0, powerQ = 0.0;
  for (int32_t c = 0; c < length; ++c) {
    largest = std::max(largest, std::hypot(slot.chipsI[c], slot.chipsQ[c]));
    powerI += slot.chipsI[c] * slot.chipsI[c];
    powerQ += slot.chipsQ[c] * slot.chipsQ[c];
  }
  slot.chipAmplitude = largest;
  std::fill(slot.active, slot.active + kCodeNodes, uint8_t{0});
  for (Fsp3gppUlConfig& config : slot.configs) config = Fsp3gppUlConfig{};
  slot.codeRmsI[0] = std::sqrt(powerI / length);
  slot.codeRmsQ[0] = std::sqrt(powerQ / length);
  return true;
}

// Preamble candidates of one start against the shared best metric.
void TryPreambles(const double* chipsI, const double* chipsQ, int32_t phase, int32_t i, Winner& winner) {
  const UplinkCodeTables& codes = codeTables();
  for (int32_t o = 0; o < 3; ++o) {
    const int32_t g = kPreambleOffsets[o];
    int32_t index = 0;
    double energy = 0.0;
    const double metric = signatureMetric(chipsI + i, chipsQ + i, codes.preambleI + g, codes.preambleQ + g,
                                          kPreambleBlocks, nullptr, winner.metric, index, &energy);
    if (metric > winner.metric)
      winner = {Win::kPreamble, metric, phase, i, o, reverseSignatureBits(index), energy};
  }
}

// The data part of a message slot on the I branch, detected over the
// classes of the mask for the SF-256 code; the coarsest allowed form when
// none is found (class 8). Its active flag is set.
Fsp3gppUlChannel DetectDataPart(Fsp3gppUlSlot& slot, uint32_t classMask, int32_t code256) {
  int32_t cls = detectActiveCode(slot, classMask, code256, kBranchI);
  if (cls < 0) cls = kCodeClasses;
  const int32_t code = code256 >> (kCodeClasses - cls);
  slot.active[codeNode(cls, code)] |= kBranchI;
  return {cls, code, kBranchI};
}

// Configuration 1 of a message slot: the control part, flagged active on Q
// like a DPCCH (so that the reference build includes it), and the data part.
void FinishMessage(Fsp3gppUlSlot& slot, int32_t controlCode, uint32_t dataClasses, int32_t dataCode256) {
  slot.configs[0].channels[kChannelDpcch] = {kCodeClasses, controlCode, kBranchQ};
  slot.active[codeNode(kCodeClasses, controlCode)] |= kBranchQ;
  slot.configs[0].channels[kChannelDpdch1] = DetectDataPart(slot, dataClasses, dataCode256);
  slot.configurations = 1;
}

double LargestChip(const Fsp3gppUlSlot& slot) {
  double largest = 0.0;
  for (int32_t c = 0; c < slot.length; ++c) largest = std::max(largest, std::hypot(slot.chipsI[c], slot.chipsQ[c]));
  return largest;
}

void StartMessageSlot(Fsp3gppUlSlot& slot, double start, int32_t controlCode) {
  resetChannels(slot, controlCode);
  slot.start = start;
  slot.length = kSlotChips;
  slot.quality.evmRms = -1.0;
}

uint32_t ClassRange(int32_t from, int32_t to) {
  uint32_t mask = 0;
  for (int32_t c = from; c <= to; ++c) mask |= 1u << c;
  return mask;
}

// The PRACH message slot of slot phase s and signature k.
void SetUpPrachMessage(Fsp3gppUlSlot& slot, double start, int32_t s, int32_t k) {
  const UplinkCodeTables& codes = codeTables();
  const int32_t control = 16 * k + 15;
  StartMessageSlot(slot, start, control);
  slot.slotNumber = s;
  slot.codeOffset = kMessageCodeStart + kSlotChips * s;
  slot.codeI = codes.longI + slot.codeOffset;
  slot.codeQ = codes.longQ + slot.codeOffset;
  slot.signature = k;
  alignSlot(slot, codes.ovsf[control], codes.ovsf[16 * k + 13]);
  slot.chipAmplitude = LargestChip(slot);
  despreadSlot(slot);
  setDpcchThresholds(slot, control);
  analyseCodes(slot, 5);
  FinishMessage(slot, control, ClassRange(5, kCodeClasses), 16 * k);
}

// The PCPCH message slot of slot phase s (-1: the short code).
void SetUpPcpchMessage(Fsp3gppUlSlot& slot, double start, int32_t s) {
  const UplinkCodeTables& codes = codeTables();
  StartMessageSlot(slot, start, 0);
  slot.slotNumber = s;
  slot.codeOffset = s < 0 ? 0 : kSlotChips * s;
  slot.codeI = s < 0 ? codes.shortI : codes.longI + slot.codeOffset;
  slot.codeQ = s < 0 ? codes.shortQ : codes.longQ + slot.codeOffset;
  slot.signature = -1;
  alignSlot(slot, codes.ovsf[0], codes.ovsf[1]);
  slot.chipAmplitude = LargestChip(slot);
  despreadSlot(slot);
  checkPilotPolarity(slot, kPcpchPilotSymbols, kPcpchLargestPilot, kPcpchSmallestPilot);
  setDpcchThresholds(slot, 0);
  analyseCodes(slot, 3);
  FinishMessage(slot, 0, ClassRange(2, kCodeClasses), 64);
}

// The best candidates of a window: PRACH compares its message and preamble
// candidates with one best (both are signature metrics, in `message`);
// PCPCH keeps the best of each kind, its message metric being a ratio and
// its preamble metric a power.
struct WindowBest {
  Winner message;
  Winner preamble;
};

// One window of w starts from x at both half-chip phases; PCPCH searches
// the message with the coherence metric, PRACH with the signature metric.
WindowBest SearchWindow(double x, int32_t w, bool pcpch, bool shortCode) {
  const UplinkWork& work = uplinkState().work;
  const UplinkCodeTables& codes = codeTables();
  const double r = work.samplesPerChip;
  const int32_t segments = shortCode ? 1 : kSlotPhases;
  WindowBest best;
  Winner& winner = best.message;
  Winner& preambles = pcpch ? best.preamble : best.message;
  for (int32_t phase = 0; phase < 2; ++phase) {
    resampleStream(x + phase * r / 2.0, w + kMetricChips, gAccess.chipsI, gAccess.chipsQ);
    if (pcpch) segmentCoherenceMetrics(gAccess.chipsI, gAccess.chipsQ, w, shortCode, gAccess.coherence[phase]);
    for (int32_t i = 0; i < w; ++i) {
      for (int32_t s = 0; s < segments; ++s) {
        if (pcpch) {
          const double metric = gAccess.coherence[phase][s][i];
          if (metric > winner.metric) winner = {Win::kMessage, metric, phase, i, s, -1};
          continue;
        }
        const int32_t offset = kMessageCodeStart + s * kSlotChips;
        int32_t index = 0;
        const double metric = signatureMetric(gAccess.chipsI + i, gAccess.chipsQ + i, codes.longI + offset,
                                              codes.longQ + offset, kMessageBlocks, kControlSigns, winner.metric,
                                              index);
        if (metric > winner.metric) winner = {Win::kMessage, metric, phase, i, s, index};
      }
      TryPreambles(gAccess.chipsI, gAccess.chipsQ, phase, i, preambles);
    }
  }
  return best;
}

// The winner of a window, the message tested before the preamble. PRACH:
// the one best of both kinds. PCPCH: the message when its coherence ratio
// passes the slot floor, else the preamble when its signature holds more
// than three quarters of the transformed power (metric 2 (2 max P - sum P)
// above sum P; noise reaches that with a chance of 16 / 4^15 per
// candidate); both tests hold at any signal level.
Winner Decide(const WindowBest& best, bool pcpch) {
  if (!pcpch) return best.message;
  if (best.message.kind == Win::kMessage && best.message.metric > slotMetricFloor()) return best.message;
  if (best.preamble.kind == Win::kPreamble && best.preamble.metric > best.preamble.energy) return best.preamble;
  return Winner{};
}

bool FindAccessSlot(Fsp3gppUlSlot& slot, double begin, double available, bool pcpch) {
  const double r = uplinkState().work.samplesPerChip;
  const bool shortCode = pcpch && uplinkState().settings.shortCodeInUse != 0;
  const double limit = begin + available;
  int32_t m = static_cast<int32_t>(available / r) - 1;
  if (m <= kSlotChips) return false;
  double x = begin;
  for (;;) {
    const int32_t w = std::min(m - kSlotChips, kWindow);
    const Winner winner = Decide(SearchWindow(x, w, pcpch, shortCode), pcpch);
    const double time = x + winner.phase * r / 2.0 + winner.index * r;
    if (winner.kind == Win::kMessage) {
      if (pcpch) {
        int32_t index = winner.index;
        if (shortCode) {
          for (int32_t earlier = index - kRepetition; earlier >= 0; earlier -= kRepetition)
            if (gAccess.coherence[winner.phase][0][earlier] > winner.metric / 2.0) index = earlier;
        }
        SetUpPcpchMessage(slot, x + winner.phase * r / 2.0 + index * r, shortCode ? -1 : winner.segment);
      } else {
        SetUpPrachMessage(slot, time, winner.segment, winner.signature);
      }
      return true;
    }
    if (winner.kind == Win::kPreamble &&
        MeasurePreamble(slot, time, kPreambleOffsets[winner.segment], winner.signature, limit))
      return true;
    m -= w;
    if (m <= kSlotChips) return false;
    x += w * r;
  }
}

}  // namespace

double signatureMetric(const double* chipsI, const double* chipsQ, const uint8_t* codeI, const uint8_t* codeQ,
                       int32_t blocks, const int8_t* signs, double best, int32_t& index, double* energy) {
  double accI[kSignatures] = {}, accQ[kSignatures] = {}, sum = 0.0;
  for (int32_t b = 0; b < blocks; ++b) {
    double xi[kSignatureChips], xq[kSignatureChips];
    for (int32_t c = 0; c < kSignatureChips; ++c) {
      const int32_t chip = b * kSignatureChips + c;
      const std::complex<double> d = wcdma::descrambleChip(chipsI[chip], chipsQ[chip], codeI[chip], codeQ[chip]);
      xi[c] = d.real();
      xq[c] = d.imag();
    }
    Hadamard16(xi);
    Hadamard16(xq);
    const double sign = signs != nullptr ? signs[b] : 1.0;
    for (int32_t k = 0; k < kSignatures; ++k) {
      accI[k] += sign * xi[k];
      accQ[k] += sign * xq[k];
    }
    if (b == kEarlyBlocks - 1 && 16.0 * PeakExcess(accI, accQ, index, sum) < best) return 0.0;
  }
  const double metric = 2.0 * PeakExcess(accI, accQ, index, sum);
  if (energy != nullptr) *energy = sum;
  return metric;
}

bool findPrachSlot(Fsp3gppUlSlot& slot, double begin, double available) {
  return FindAccessSlot(slot, begin, available, false);
}

bool findPcpchSlot(Fsp3gppUlSlot& slot, double begin, double available) {
  return FindAccessSlot(slot, begin, available, true);
}

int32_t analyzePrach(double* i, double* q, int32_t n) { return analyzeSlots(i, q, n, kKindPrach, findPrachSlot); }

int32_t analyzePcpch(double* i, double* q, int32_t n) { return analyzeSlots(i, q, n, kKindPcpch, findPcpchSlot); }

}  // namespace fsp::uplink
