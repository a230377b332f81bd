// The DPCH slot search and the uplink slot loop (see dpch_search.h).

#include "dpch_search.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "code_domain.h"
#include "cpu/features.h"
#include "fine_alignment.h"
#include "fsp/iq_routines.h"
#include "uplink_build.h"
#include "uplink_codes.h"
#include "uplink_conditioning.h"

namespace fsp::uplink {

namespace {

constexpr int32_t kHalfBlockChips = 32;
constexpr int32_t kHalfBlocks = kMetricChips / kHalfBlockChips;  // 16: 8 blocks of two halves
constexpr double kNoiseShare = 0.001;
// The earlier Release-99 build starts the noise sum at a fixed power.
constexpr double kFixedNoiseFloor = 0.00001;
constexpr int32_t kSlotPhases = 15;
constexpr int32_t kLargestWindow = kSlotChips;
constexpr int32_t kRepetition = 256;  // the short code's period
constexpr double kLoopStart = 128.0;
constexpr double kLoopMargin = 256.0;
constexpr int32_t kWantedCode = 0;      // C(256, 0), the DPCCH
constexpr int32_t kReferenceCode = kRelease99 ? 1 : 2;  // C(256, 2); Release 99: C(256, 1)
constexpr double kSlotMetricFloor = kChannelForm ? 8.0 : 30.0;

// Starts whose metrics are computed together: a fixed trip count the
// compiler turns into vector code, with sums that stay in the first-level
// cache.
constexpr int32_t kChunk = 256;

struct SearchScratch {
  // A window of up to 2560 starts, rounded up to whole chunks.
  double chipsI[kLargestWindow + kMetricChips], chipsQ[kLargestWindow + kMetricChips];
  double metric[2][kSlotPhases][kLargestWindow];
};

SearchScratch gSearch;

// Adds the chips at a and b (I and Q of kChunk consecutive starts at one
// chip offset) descrambled by one code chip: multiplied by 1, -j, j or -1
// for the code bits (I, Q) = (0,0), (1,0), (0,1), (1,1).
[[gnu::always_inline]] inline void AddChip(const double* __restrict a, const double* __restrict b, uint8_t codeI, uint8_t codeQ,
             double* __restrict re, double* __restrict im) {
  switch ((codeQ << 1) | codeI) {
    case 0:
      for (int32_t i = 0; i < kChunk; ++i) re[i] += a[i], im[i] += b[i];
      break;
    case 1:
      for (int32_t i = 0; i < kChunk; ++i) re[i] += b[i], im[i] -= a[i];
      break;
    case 2:
      for (int32_t i = 0; i < kChunk; ++i) re[i] -= b[i], im[i] += a[i];
      break;
    default:
      for (int32_t i = 0; i < kChunk; ++i) re[i] -= a[i], im[i] -= b[i];
      break;
  }
}

// The coherence metric of chips i .. i + 511 against the 512 code chips,
// for every start i < w. The chip arrays hold w rounded up to whole chunks
// plus 511 values (those beyond w + 511 only feed metrics that are not
// kept). Compiled for the baseline and for AVX2 (CoherenceMetrics picks).
[[gnu::always_inline]] inline void CoherenceMetricsOf(const double* chipsI, const double* chipsQ, const uint8_t* codeI, const uint8_t* codeQ,
                      int32_t w, double meanPower, double* metric) {
  const double floor = kRelease99Of2004 ? kFixedNoiseFloor : kNoiseShare * meanPower;
  for (int32_t first = 0; first < w; first += kChunk) {
    double signal[kChunk] = {}, noise[kChunk];
    std::fill(noise, noise + kChunk, floor);
    if constexpr (kChannelForm) {
      // The older builds: 16 blocks of 32 chips, each neighbouring pair of blocks
      // (k - 1, k) adding its sum to the signal and its difference to the
      // noise.
      double previousRe[kChunk] = {}, previousIm[kChunk] = {};
      for (int32_t c = 0; c < kHalfBlockChips; ++c)
        AddChip(chipsI + first + c, chipsQ + first + c, codeI[c], codeQ[c], previousRe, previousIm);
      for (int32_t block = 1; block < kHalfBlocks; ++block) {
        double re[kChunk] = {}, im[kChunk] = {};
        for (int32_t c = block * kHalfBlockChips; c < (block + 1) * kHalfBlockChips; ++c)
          AddChip(chipsI + first + c, chipsQ + first + c, codeI[c], codeQ[c], re, im);
        for (int32_t i = 0; i < kChunk; ++i) {
          const double sRe = previousRe[i] + re[i], sIm = previousIm[i] + im[i];
          const double dRe = previousRe[i] - re[i], dIm = previousIm[i] - im[i];
          signal[i] += sRe * sRe + sIm * sIm;
          noise[i] += dRe * dRe + dIm * dIm;
          previousRe[i] = re[i];
          previousIm[i] = im[i];
        }
      }
      const int32_t count = std::min(kChunk, w - first);
      for (int32_t i = 0; i < count; ++i) metric[first + i] = signal[i] / noise[i];
      continue;
    }
    for (int32_t block = 0; block < kHalfBlocks; block += 2) {
      double re[2][kChunk] = {}, im[2][kChunk] = {};
      for (int32_t half = 0; half < 2; ++half)
        for (int32_t c = (block + half) * kHalfBlockChips; c < (block + half + 1) * kHalfBlockChips; ++c)
          AddChip(chipsI + first + c, chipsQ + first + c, codeI[c], codeQ[c], re[half], im[half]);
      for (int32_t i = 0; i < kChunk; ++i) {
        const double sRe = re[0][i] + re[1][i], sIm = im[0][i] + im[1][i];
        const double dRe = re[0][i] - re[1][i], dIm = im[0][i] - im[1][i];
        signal[i] += sRe * sRe + sIm * sIm;
        noise[i] += dRe * dRe + dIm * dIm;
      }
    }
    const int32_t count = std::min(kChunk, w - first);
    for (int32_t i = 0; i < count; ++i) metric[first + i] = signal[i] / noise[i];
  }
}

void CoherenceMetricsBaseline(const double* chipsI, const double* chipsQ, const uint8_t* codeI,
                               const uint8_t* codeQ, int32_t w, double meanPower, double* metric) {
  CoherenceMetricsOf(chipsI, chipsQ, codeI, codeQ, w, meanPower, metric);
}

__attribute__((target("avx2"))) void CoherenceMetricsAvx2(const double* chipsI, const double* chipsQ,
                                                          const uint8_t* codeI, const uint8_t* codeQ, int32_t w,
                                                          double meanPower, double* metric) {
  CoherenceMetricsOf(chipsI, chipsQ, codeI, codeQ, w, meanPower, metric);
}

}  // namespace

void coherenceMetrics(const double* chipsI, const double* chipsQ, const uint8_t* codeI, const uint8_t* codeQ,
                      int32_t w, double meanPower, double* metric) {
  if (cpu::HasAvx2())
    CoherenceMetricsAvx2(chipsI, chipsQ, codeI, codeQ, w, meanPower, metric);
  else
    CoherenceMetricsBaseline(chipsI, chipsQ, codeI, codeQ, w, meanPower, metric);
}

void segmentCoherenceMetrics(const double* chipsI, const double* chipsQ, int32_t w, bool shortCode,
                             double (*metric)[kSlotChips]) {
  const UplinkCodeTables& codes = codeTables();
  const int32_t segments = shortCode ? 1 : kSlotPhases;
  for (int32_t s = 0; s < segments; ++s) {
    const uint8_t* codeI = shortCode ? codes.shortI : codes.longI + s * kSlotChips;
    const uint8_t* codeQ = shortCode ? codes.shortQ : codes.longQ + s * kSlotChips;
    coherenceMetrics(chipsI, chipsQ, codeI, codeQ, w, uplinkState().work.meanPower, metric[s]);
  }
}

namespace {

struct Winner {
  double metric = 0.0;
  int32_t phase = 0;
  int32_t index = 0;
  int32_t segment = 0;
};

// One window of w starts from x at both half-chip phases against the code
// segments (slot phases 0..14 of the long code, or the short code); the
// metrics are kept for the short code's step back.
Winner SearchWindow(double x, int32_t w, bool shortCode) {
  const UplinkWork& work = uplinkState().work;
  const double r = work.samplesPerChip;
  const int32_t segments = shortCode ? 1 : kSlotPhases;
  Winner winner;
  for (int32_t phase = 0; phase < 2; ++phase) {
    resampleStream(x + phase * r / 2.0, w + kMetricChips, gSearch.chipsI, gSearch.chipsQ);
    segmentCoherenceMetrics(gSearch.chipsI, gSearch.chipsQ, w, shortCode, gSearch.metric[phase]);
    for (int32_t i = 0; i < w; ++i)
      for (int32_t s = 0; s < segments; ++s)
        if (gSearch.metric[phase][s][i] > winner.metric) winner = {gSearch.metric[phase][s][i], phase, i, s};
  }
  return winner;
}

}  // namespace

double coherenceMetric(const double* chipsI, const double* chipsQ, const uint8_t* codeI, const uint8_t* codeQ,
                       double meanPower) {
  double i[kChunk + kMetricChips] = {}, q[kChunk + kMetricChips] = {};
  std::copy(chipsI, chipsI + kMetricChips, i);
  std::copy(chipsQ, chipsQ + kMetricChips, q);
  double metric = 0.0;
  coherenceMetrics(i, q, codeI, codeQ, 1, meanPower, &metric);
  return metric;
}

double slotMetricFloor() { return kSlotMetricFloor; }

bool findDpchSlot(Fsp3gppUlSlot& slot, double begin, double available) {
  const UplinkWork& work = uplinkState().work;
  const UplinkCodeTables& codes = codeTables();
  const bool shortCode = uplinkState().settings.shortCodeInUse != 0;
  const double r = work.samplesPerChip;
  int32_t m = static_cast<int32_t>(available / r) - 1;
  if (m <= kSlotChips) return false;
  double x = begin;
  Winner winner;
  int32_t w = 0;
  for (;;) {
    w = std::min(m - kSlotChips, kLargestWindow);
    winner = SearchWindow(x, w, shortCode);
    if (winner.metric > kSlotMetricFloor) break;
    m -= w;
    if (m < kSlotChips + 1) return false;
    x += w * r;
  }
  int32_t index = winner.index;
  if (shortCode) {
    for (int32_t earlier = index - kRepetition; earlier >= 0; earlier -= kRepetition)
      if (gSearch.metric[winner.phase][0][earlier] > winner.metric / 2.0) index = earlier;
    slot.slotNumber = -1;
    slot.codeOffset = 0;
    slot.codeI = codes.shortI;
    slot.codeQ = codes.shortQ;
  } else {
    slot.slotNumber = winner.segment;
    slot.codeOffset = kSlotChips * winner.segment;
    slot.codeI = codes.longI + slot.codeOffset;
    slot.codeQ = codes.longQ + slot.codeOffset;
  }
  slot.start = x + winner.phase * r / 2.0 + index * r;
  slot.length = kSlotChips;
  slot.signature = -1;
  slot.configurations = 0;
  slot.quality.evmRms = -1.0;
  alignSlot(slot, codes.ovsf[kWantedCode], codes.ovsf[kReferenceCode]);
  double largest = 0.0;
  for (int32_t c = 0; c < kSlotChips; ++c)
    largest = std::max(largest, std::hypot(slot.chipsI[c], slot.chipsQ[c]));
  slot.chipAmplitude = largest;
  analyseDpchCodeDomain(slot);
  return true;
}

void derotateSlotInput(const Fsp3gppUlSlot& slot, double* i, double* q, int32_t n) {
  const double r = uplinkState().work.samplesPerChip;
  const double first = std::floor(slot.start);
  const double fraction = slot.start - first;
  const int32_t from = static_cast<int32_t>(first);
  if (from < 0 || from >= n) return;
  const int32_t count = std::min(static_cast<int32_t>(slot.length * r + fraction), n - from);
  const double omega = slot.frequencyError;
  derotateIQ(i + from, q + from, slot.phaseOffset - fraction * omega, omega, count, i + from, q + from);
}

int32_t analyzeSlots(double* i, double* q, int32_t n, int32_t kind, SlotFunction findSlot) {
  if (i == nullptr || q == nullptr) return -1;
  const int32_t used = usableSamples(n);
  if (used < 0) return -1;
  if (conditionInput(i, q, used) != 0) return -1;
  UplinkAnalysisState& state = uplinkState();
  const double r = state.work.samplesPerChip;
  double begin = kLoopStart;
  int32_t found = 0;
  for (int32_t t = 0; t < kSlotRecords; ++t) {
    Fsp3gppUlSlot& slot = state.record.slots[t];
    slot.kind = kind;
    const double available = used - kLoopMargin - std::ceil(begin);
    if (!findSlot(slot, begin, available)) break;
    derotateSlotInput(slot, i, q, used);
    if (!state.work.frequencySearch) slot.frequencyError = state.work.presetPhaseStep;
    ++found;
    begin = slot.start + (slot.length - 0.5) * r;
  }
  state.record.slotCount = found;
  return found;
}

int32_t analyzeDpch(double* i, double* q, int32_t n) { return analyzeSlots(i, q, n, kKindDpch, findDpchSlot); }

}  // namespace fsp::uplink
