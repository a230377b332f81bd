// The sub-carrier road of the ASK pipeline: the burst, with what lies before
// it in the window, shifted by the sub-carrier frequency onto the carrier
// and filtered at the data rate; the sub-carrier symbol grid and the
// sub-carrier burst; then the sub-carrier decisions with their start of
// frame, the trim of both symbol sets and, for BPSK, the refinement.

#include <algorithm>
#include <cmath>

#include "conditioning/conditioning.h"
#include "fsp/iq_routines.h"
#include "rfid_ask_pipeline.h"
#include "rfid_filter_front.h"
#include "rfid_frame_trim.h"
#include "rfid_preamble_search.h"
#include "rfid_primitives.h"
#include "rfid_setup.h"
#include "rfid_steps.h"
#include "rfid_subcarrier.h"
#include "rfid_symbol_timing.h"

namespace fsp::rfid {

namespace {

// Window samples before and after the burst that go through the
// sub-carrier filter with it, so that its first and last symbols are
// filtered like the others.
constexpr int32_t kSubcarrierLead = 2048;
constexpr int32_t kSubcarrierTail = 512;
// Fewest data symbols a sub-carrier burst must hold.
constexpr int32_t kFewestDataSymbols = 6;

struct StageWork {
  double i[kMaxSamples];
  double q[kMaxSamples];
  double filteredI[kMaxSamples];
  double filteredQ[kMaxSamples];
  double values[kMaxSymbols];
};

StageWork& Work() {
  static StageWork work;
  return work;
}

bool Bpsk(const RfidSettings& s) { return s.modulation == kModSubcarrierBpsk; }

// The region the filter sees: the lead and the tail from the window
// (turned by the burst's carrier correction so that they join the burst
// without a phase step) around the burst; its length, the lead into *lead.
int32_t CopyRegion(const RfidSettings& s, const RfidSubcarrierBurst& burst, const RfidBurstResult& b, StageWork& w,
                   int32_t* lead) {
  const int32_t windowLength = s.windowEnd - s.windowStart + 1;
  const int32_t l = std::clamp(burst.first, 0, kSubcarrierLead);
  const int32_t after = burst.first + burst.n;
  const int32_t t = std::clamp(windowLength - after, 0, kSubcarrierTail);
  if (int64_t{l} + burst.n + t > kMaxSamples) return -1;
  const double step = b.phaseStep;
  std::copy_n(burst.windowI + burst.first - l, l, w.i);
  std::copy_n(burst.windowQ + burst.first - l, l, w.q);
  rfidRotateIQ(l, w.i, w.q, nullptr, nullptr, step, -step * l);
  std::copy_n(burst.i, burst.n, w.i + l);
  std::copy_n(burst.q, burst.n, w.q + l);
  double* tailI = w.i + l + burst.n;
  double* tailQ = w.q + l + burst.n;
  std::copy_n(burst.windowI + after, t, tailI);
  std::copy_n(burst.windowQ + after, t, tailQ);
  rfidRotateIQ(t, tailI, tailQ, nullptr, nullptr, step, step * burst.n);
  *lead = l;
  return l + burst.n + t;
}

// The filtered samples from the burst start at the oversample ratio into
// the sub-carrier burst.
int32_t FillSubcarrierBurst(const RfidSettings& s, int32_t n, const double* i, const double* q, RfidBurstResult& b) {
  const int32_t ratio = std::max(s.overSampleRatio, 1);
  if (ratio == 1) {
    std::copy_n(i, n, b.subcarrierBurstI);
    std::copy_n(q, n, b.subcarrierBurstQ);
    b.subcarrierSampleCount = n;
    return 0;
  }
  if (n < 2 || int64_t{n} * ratio > kMaxSamples || rfidCubicSplineSetupIQ(n, i, q) != 0) return -1;
  int32_t count = 0;
  rfidResampleIQ(n, &count, 1.0 / ratio, 0.0, i, q, b.subcarrierBurstI, b.subcarrierBurstQ);
  b.subcarrierSampleCount = count;
  return 0;
}

}  // namespace

int32_t rfidSubcarrierStage(RfidSettings& s, RfidSubcarrierBurst& burst, int32_t* positions, RfidBurstResult& b) {
  StageWork& w = Work();
  const int32_t cycles = s.subcarrierCount;
  if (cycles < 1) return -1;
  // A configured rate counts in sub-carrier half periods.
  if (!s.autoSymbolRate) {
    b.symbolPeriod = s.symbolPeriod / cycles;
    b.samplesPerSymbol = s.samplesPerSymbol / cycles;
    if (rfidCheckSymbolPeriod(s, rfidAnalysisState().minimumSamplesPerSymbol, b) != 0) return -1;
  }
  // The data symbols.
  const double half = b.samplesPerSymbol;
  const double sc = cycles * half;
  const double ts = s.samplingInterval;
  if (!(sc > 0.0) || !(ts > 0.0) || !(b.symbolPeriod > 0.0)) return -1;
  b.measuredSymbolPeriod = sc * ts;
  if (std::trunc(burst.n / sc) < kFewestDataSymbols) return -1;
  // The region moved by the sub-carrier frequency onto the carrier: down
  // for the upper side band, up for the lower.
  int32_t lead = 0;
  const int32_t total = CopyRegion(s, burst, b, w, &lead);
  if (total < 0) return -1;
  const double fsc = 1.0 / (2.0 * b.symbolPeriod);
  rfidRotateByFrequency(total, s.sideBand == 0 ? -fsc : fsc, 1.0 / ts, 0.0, w.i, w.q);
  // The filter front at the data rate, and the measurement filter.
  const bool bpsk = Bpsk(s);
  fspStoreSymbolRate((bpsk ? 1.0 : 2.0) / b.measuredSymbolPeriod);
  fspSelectFilter(s.measurementFilter, s.filterParameter);
  if (bpsk) rfidSelectReferenceFilter(s.referenceFilter, s.filterParameter);
  if (rfidOverlapFilter(w.i, w.q, kFspApplyFilter, 1, total, w.filteredI, w.filteredQ) != 0) return -1;
  double* fi = w.filteredI + lead;
  double* fq = w.filteredQ + lead;
  // The sub-carrier symbol grid: BPSK symbols where their power varies
  // least, OOK symbols half a data symbol after that (their power varies
  // least at the symbol boundaries).
  double phase = 0.0;
  if (rfidSubcarrierGridPhase(burst.n, sc, fi, fq, &phase) != 0) return -1;
  const double at = bpsk ? phase : phase + 0.5 * sc;
  if (rfidCubicSplineSetupIQ(burst.n, fi, fq) != 0) return -1;
  int32_t m = 0;
  if (rfidSampleSymbols(burst.n, &m, sc, at, fi, fq, positions, b.subcarrierSymbolI, b.subcarrierSymbolQ,
                        kMaxSymbols) != 0) {
    return -1;
  }
  if (m < kFewestDataSymbols) return -1;
  b.subcarrierSymbolCount = m;
  // The burst starts at the first sub-carrier symbol.
  const int32_t shift = std::min(static_cast<int32_t>(at), burst.n);
  burst.first += shift;
  burst.n -= shift;
  burst.i += shift;
  burst.q += shift;
  fi += shift;
  fq += shift;
  b.windowStart = burst.first;
  b.windowLength = burst.n;
  b.startOffset = 0.0;
  if (bpsk) {
    double turn = 0.0;
    if (rfidRemoveMeanPhase(m, &turn, b.subcarrierSymbolI, b.subcarrierSymbolQ, burst.n, fi, fq) != 0) return -1;
  }
  if (FillSubcarrierBurst(s, burst.n, fi, fq, b) != 0) return -1;
  // The carrier symbols on the half-period grid over the data symbols left.
  if (burst.n < 2 || rfidCubicSplineSetupIQ(burst.n, burst.i, burst.q) != 0) return -1;
  const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(kMaxSymbols, int64_t{m} * cycles));
  const int32_t span = static_cast<int32_t>(std::min<double>(burst.n, std::trunc(0.5 * half) + capacity * half));
  int32_t count = 0;
  if (rfidSampleSymbols(span, &count, half, std::trunc(0.5 * half), burst.i, burst.q, positions, b.symbolI,
                        b.symbolQ, capacity) != 0) {
    return -1;
  }
  burst.symbols = count;
  return 0;
}

int32_t rfidSubcarrierDecisions(RfidSettings& s, RfidBurstResult& b, int32_t* positions, RfidTrimSamples samples,
                                int32_t* offset) {
  StageWork& w = Work();
  *offset = 0;
  int32_t m = b.subcarrierSymbolCount;
  double mean = 0.0;
  magnitudeMean(m, b.subcarrierSymbolI, b.subcarrierSymbolQ, w.values, &mean);
  b.preambleStart = b.preambleLength = 0;
  bool search = false;
  if (!Bpsk(s)) {
    // OOK: sub-carrier on or off, at the mean magnitude.
    rfidSliceLevels(m, w.values, mean, b.subcarrierDecisions);
    if (s.standard == kStd14443A) {
      if (rfidDecode14443ATag(s, m, b.subcarrierDecisions, b) != 0) return -1;
    } else if (s.standard == kStd14443B) {
      rfidFind14443BTagSof(m, b.subcarrierDecisions, b);
    }
    search = true;
  } else {
    // BPSK: the sign against the first symbol's, on the real axis where the
    // mean phase removal left the symbols.
    for (int32_t k = 0; k < m; ++k) w.values[k] = b.subcarrierSymbolI[k];
    int32_t polarity = 1;
    if (rfidSliceBpskSubcarrier(&m, mean, w.values, &polarity, b.subcarrierDecisions) == 0) return -1;
    if (m < kFewestDataSymbols) return -1;
    b.subcarrierSymbolCount = m;
    if (polarity == 0) {
      const double pi = std::acos(-1.0);
      rfidRotateIQ(m, b.subcarrierSymbolI, b.subcarrierSymbolQ, nullptr, nullptr, 0.0, pi);
      rfidRotateIQ(b.subcarrierSampleCount, b.subcarrierBurstI, b.subcarrierBurstQ, nullptr, nullptr, 0.0, pi);
    }
    if (s.preamble == 0 && s.standard == kStd14443B) {
      rfidFind14443BTagSof(m, b.subcarrierDecisions, b);
      search = true;
    }
  }
  if (search && b.preambleStart > 0) {
    *offset = b.preambleStart;
    const double sc = s.subcarrierCount * b.samplesPerSymbol;
    const int32_t k = static_cast<int32_t>(std::trunc(b.preambleStart * sc + 0.5));
    if (k >= 1) {
      // Both trims count from the preamble start, which the second clears.
      rfidTrimSubcarrierBeforePreamble(s, k, b);
      rfidTrimBeforePreamble(s, samples, k, positions, b);
    }
  }
  if (Bpsk(s)) {
    const double sc = s.subcarrierCount * b.samplesPerSymbol;
    if (rfidRefineBpskSubcarrier(s, sc, b) != 0) return -1;
  }
  return 0;
}

}  // namespace fsp::rfid
