// The reference signal: hard decisions of the burst's symbols (PSK, QAM) or
// the bits of an MSK/GMSK burst, the ideal signal written into the caller's
// reference arrays, and the reference symbols beside the measured ones.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "demod_driver.h"
#include "demod_estimation.h"
#include "demod_handover.h"
#include "conditioning/filter_layer.h"
#include "fsp/iq_routines.h"
#include "fsp/symbol_decisions.h"

namespace fsp {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kLeadingBitSamples = 256;  // samples of zero bits before an MSK/GMSK burst
constexpr int32_t kBitPoints = 9;            // points per bit of the reference symbols' phase
constexpr int32_t kFinestBitPoints = 9;

bool Is(const FspDemodState& state, uint32_t flags) { return (state.flags & flags) != 0; }

// The first sample of the ideal signal: the symbol offset's sample, a
// symbol and a sample earlier when the burst holds two symbols before it.
int32_t IdealStart(const FspDemodState& state) {
  const double sps = state.samplesPerSymbol;
  const int32_t k = static_cast<int32_t>((state.symbolOffset - state.burstStart) / sps);
  const int32_t start = static_cast<int32_t>(state.symbolOffset);
  return k > 1 ? start - (static_cast<int32_t>(sps) + 1) : start;
}

// The running trapezoidal sum of values, scaled: out[j] = scale (v0/2 + ...
// + v(j-1) + vj/2 - v0/2); may be in place.
void TrapezoidalPhase(const double* values, double* out, int32_t n, double scale) {
  double sum = n > 0 ? -values[0] / 2.0 : 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const double half = values[j] / 2.0;
    sum += half;
    out[j] = sum * scale;
    sum += half;
  }
}

// Keeps the spread reference switched on for the lifetime of the object.
struct SpreadReference {
  SpreadReference() { fspUseSpreadReference(1); }
  ~SpreadReference() { fspUseSpreadReference(0); }
};

// PSK and QAM rows.
int32_t AlignGeneral(FspDemodState& state, double* referenceI, double* referenceQ, int32_t n) {
  FspArenaDoubles burstI(kFspMaxSymbols), burstQ(kFspMaxSymbols), shapedI(kFspMaxSymbols),
      shapedQ(kFspMaxSymbols);
  if (burstI.data == nullptr || burstQ.data == nullptr || shapedI.data == nullptr || shapedQ.data == nullptr)
    return -1;
  const int32_t m = fspSampleBurstSymbols(state, 0.0, burstI.data, burstQ.data, kFspMaxSymbols);
  state.symbolCount = std::min(state.symbolCount, m);

  // Decisions of the burst's symbols, in place.
  if (Is(state, kFspQam)) {
    fspDecideQam(burstI.data, burstQ.data, m, state.modulation->levelsPerAxis, state.symbolAmplitude, burstI.data,
                 burstQ.data);
  } else {
    const int32_t M = state.modulation->states;
    fspDecidePsk(burstI.data, burstQ.data, m, M, Is(state, kFspRotated) && M == 4, state.symbolAmplitude,
                 burstI.data, burstQ.data);
  }

  // The ideal signal: burst symbol 0 lies at sample t0.
  const double sps = state.samplesPerSymbol;
  const int32_t k = static_cast<int32_t>((state.symbolOffset - state.burstStart) / sps);
  const double t0 = state.symbolOffset - k * sps;
  const int32_t i1 = std::max(IdealStart(state), 0);
  const int32_t end = std::min(state.lastSample, n);
  if (end > i1 && fspSymbolsToWaveform(burstI.data, burstQ.data, i1 - t0, 1, m, referenceI + i1, referenceQ + i1,
                                       end - i1) < 0)
    return -1;

  // The reference symbols: the decisions filtered at one sample per symbol,
  // from the measured symbols' first on.
  if (fspShapeSymbols(burstI.data, burstQ.data, 1, m, shapedI.data, shapedQ.data) < 0) return -1;
  for (int32_t i = 0; i < state.symbolCount; ++i) {
    const int32_t at = k + i;
    state.referenceI[i] = at < m ? shapedI.data[at] : 0.0;
    state.referenceQ[i] = at < m ? shapedQ.data[at] : 0.0;
  }
  state.phaseOffset = 0.0;
  state.frequencyError = 0.0;
  return 0;
}

// MSK and GMSK rows: the bits from the phase turns of the burst, the ideal
// signal and the reference symbols from their frequency pulses.
int32_t AlignContinuousPhase(FspDemodState& state, double* referenceI, double* referenceQ, int32_t n) {
  SpreadReference spread;
  const double sps = state.samplesPerSymbol;
  const int32_t k = static_cast<int32_t>((state.symbolOffset - sps / 2.0 - state.burstStart) / sps);
  const int32_t z = static_cast<int32_t>(kLeadingBitSamples / sps);

  FspArenaDoubles burstI(kFspMaxSymbols), burstQ(kFspMaxSymbols), bits(static_cast<int64_t>(kFspMaxSymbols) + z);
  if (burstI.data == nullptr || burstQ.data == nullptr || bits.data == nullptr) return -1;
  const int32_t m = fspSampleBurstSymbols(state, -sps / 2.0, burstI.data, burstQ.data, kFspMaxSymbols);
  std::fill(bits.data, bits.data + z, 0.0);
  for (int32_t i = 1; i < m; ++i) {
    const double turn = burstQ.data[i] * burstI.data[i - 1] - burstI.data[i] * burstQ.data[i - 1];
    bits.data[z + i - 1] = turn >= 0.0 ? 1.0 : -1.0;
  }
  const int32_t bitCount = z + std::max(m - 1, 0);
  const double A = state.symbolAmplitude;

  // The ideal signal from F fine points per sample, bit 0 at sample tb.
  const int32_t i1 = std::max(IdealStart(state), 0);
  const int32_t end = std::min(state.lastSample, n);
  const double tb = state.symbolOffset - (z + k) * sps;
  const int32_t cb = static_cast<int32_t>(std::ceil(tb));
  const int32_t F = std::clamp(static_cast<int32_t>(18.0 / sps), 1, kFinestBitPoints);
  const int32_t first = std::max(cb, 0);
  if (end > first) {
    const int64_t points = static_cast<int64_t>(end - cb) * F;
    FspArenaDoubles fine(points);
    if (fine.data == nullptr || points > INT32_MAX) return -1;
    if (fspSymbolsToWaveform(bits.data, nullptr, cb - tb, F, bitCount, fine.data, nullptr,
                             static_cast<int32_t>(points)) < 0)
      return -1;
    TrapezoidalPhase(fine.data, fine.data, static_cast<int32_t>(points), (kPi / 2.0) / (F * sps));
    for (int32_t j = std::max(i1, first); j < end; ++j) {
      const double phase = fine.data[static_cast<int64_t>(j - cb) * F];
      referenceI[j] = A * std::cos(phase);
      referenceQ[j] = A * std::sin(phase);
    }
  }

  // The reference symbols at the bits' first points.
  FspArenaDoubles shaped(static_cast<int64_t>(bitCount) * kBitPoints);
  if (shaped.data == nullptr) return -1;
  const int32_t points = fspShapeSymbols(bits.data, nullptr, kBitPoints, bitCount, shaped.data, nullptr);
  if (points < 0) return -1;
  TrapezoidalPhase(shaped.data, shaped.data, points, kPi / (2.0 * kBitPoints));
  for (int32_t i = 0; i < state.symbolCount; ++i) {
    const int64_t at = static_cast<int64_t>(z + k + i) * kBitPoints;
    const double phase = at < points ? shaped.data[at] : (points > 0 ? shaped.data[points - 1] : 0.0);
    state.referenceI[i] = A * std::cos(phase);
    state.referenceQ[i] = A * std::sin(phase);
  }

  // The carrier phase against the reference; the measured symbols turned by it.
  double re = 0.0, im = 0.0;
  for (int32_t i = 0; i < state.symbolCount; ++i) {
    re += state.measuredI[i] * state.referenceI[i] + state.measuredQ[i] * state.referenceQ[i];
    im += state.measuredQ[i] * state.referenceI[i] - state.measuredI[i] * state.referenceQ[i];
  }
  state.phaseOffset = atan2Guarded(im, re);
  state.frequencyError = 0.0;
  derotateIQ(state.measuredI, state.measuredQ, state.phaseOffset, 0.0, state.symbolCount, state.measuredI,
             state.measuredQ);
  return 0;
}

}  // namespace

int32_t fspSampleBurstSymbols(const FspDemodState& state, double shift, double* outI, double* outQ,
                              int32_t maxCount) {
  const FspDemodWork& work = fspDemodWork();
  const double sps = state.samplesPerSymbol;
  const double s0 = state.symbolOffset + shift;
  const int32_t k = static_cast<int32_t>((s0 - state.burstStart) / sps);
  const double t0 = s0 - k * sps;
  const int32_t count = std::clamp(static_cast<int32_t>((state.burstEnd - t0) / sps), 0, maxCount);
  const int32_t P = state.interpolation;
  for (int32_t i = 0; i < count; ++i) {
    const double t = P * t0 + i * P * sps;
    outI[i] = fspCurrentSignalAt(work.currentI, work.splineI, work.splineIQCount, t);
    outQ[i] = fspCurrentSignalAt(work.currentQ, work.splineQ, work.splineIQCount, t);
  }
  return count;
}

int32_t fspAlignReference(FspDemodState& state, double*, double*, double* referenceI, double* referenceQ,
                          int32_t n) {
  if (Is(state, kFspMsk | kFspGmsk)) return AlignContinuousPhase(state, referenceI, referenceQ, n);
  return AlignGeneral(state, referenceI, referenceQ, n);
}

}  // namespace fsp
