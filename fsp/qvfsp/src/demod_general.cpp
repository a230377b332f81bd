// The general analysis after the preset frequency was removed: coarse
// frequency, interpolation and measurement filtering, the two estimation
// passes, the symbol extraction, then decisions and results or the FSK and
// ASK analyses.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "demod_arena_routines.h"
#include "demod_driver.h"
#include "demod_frame.h"
#include "demod_handover.h"
#include "conditioning/conditioning.h"
#include "conditioning/cubic_spline.h"
#include "fsp/iq_routines.h"

namespace fsp {

namespace {

constexpr double kPi = std::numbers::pi;

// Filters the instantaneous frequency of I and Q with the measurement
// filter: magnitude and phase into the work arrays, the phase turned into
// its steps, steps 1 .. n-1 filtered in place as a real signal, summed back.
int32_t FilterFrequency(FspDemodState& state, FspDemodWork& work, const double* i, const double* q, int32_t n) {
  magnitudePhaseIQ(state, i, q, n);
  double* phase = work.phase;
  for (int32_t k = n - 1; k >= 1; --k) phase[k] -= phase[k - 1];
  if (n > 1 && fspBlockFilter(phase + 1, nullptr, kFspModeFilterInPlace, 0, n - 1, nullptr, nullptr) != 0) return -1;
  for (int32_t k = 1; k < n; ++k) phase[k] += phase[k - 1];
  return 0;
}

// Interpolates I and Q P times into the work buffers (block filter mode).
int32_t Interpolate(FspDemodWork& work, double* i, double* q, int32_t mode, int32_t phases, int32_t n) {
  if (fspBlockFilter(i, q, mode, phases, n, work.interpolatedI, work.interpolatedQ) != 0) return -1;
  work.currentI = work.interpolatedI;
  work.currentQ = work.interpolatedQ;
  return 0;
}

// Removes the frequency f (radians per symbol) with the phase that leaves
// the symbol instants at `phase`.
void DerotateAtSymbols(const FspDemodState& state, double* i, double* q, int32_t n, double f, double phase) {
  const double step = f / state.samplesPerSymbol;
  derotateIQ(i, q, phase - step * state.symbolOffset, step, n, i, q);
}

}  // namespace

int32_t fspSplineCurrentSignal(const FspDemodState& state, FspDemodWork& work, int32_t n) {
  const int32_t P = state.interpolation;
  work.splineIQCount = std::clamp(state.burstEnd * P + 1, 2, n * P);
  if (splineSetupUniformArenaPair(work.currentI, work.currentQ, work.splineIQCount, work.splineI, work.splineQ) != 0)
    return -1;
  return 0;
}

double fspCurrentSignalAt(const double* y, const double* m, int32_t count, double t) {
  if (t >= 0.0 && t < count - 1) return splineEvalUniform(y, m, t);
  return fspSplinePiece(FspUniformGrid{}, y, m, fspSplineUniformInterval(t, count), t);
}

namespace {

// The spline (y, m) at the instants of symbols from .. to-1, all inside it:
// an element loop, vectorised (AVX where the processor has it; without FMA
// each value is rounded as one at a time).
__attribute__((target_clones("avx", "default"))) void SplineAtSymbols(const double* __restrict y,
                                                                      const double* __restrict m, int32_t P,
                                                                      double offset, double sps, int32_t from,
                                                                      int32_t to, double* __restrict out) {
  for (int32_t k = from; k < to; ++k) out[k] = splineEvalUniform(y, m, fspSymbolInstant(P, offset, sps, k));
}

}  // namespace

void fspExtractSymbols(FspDemodState& state, const FspDemodWork& work, double offset, double* outI, double* outQ,
                       int32_t count) {
  const int32_t P = state.interpolation;
  const double sps = state.samplesPerSymbol;
  const int32_t n = work.splineIQCount;
  const auto at = [&](int32_t k) { return fspSymbolInstant(P, offset, sps, k); };
  // The symbols whose instants lie inside the spline, from .. to-1: the
  // instants increase with k (each operation rounds monotonically), so
  // each end is the first k at or past a bound, found by bisection.
  int32_t from = 0, to = 0;
  if (P > 0 && sps > 0.0 && std::isfinite(sps) && std::isfinite(offset)) {
    const auto firstAtLeast = [&](double bound) {
      int32_t lo = 0, hi = std::max(count, 0);
      while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (at(mid) >= bound)
          hi = mid;
        else
          lo = mid + 1;
      }
      return lo;
    };
    from = firstAtLeast(0.0);
    to = std::max(from, firstAtLeast(n - 1));
  }
  for (int32_t k = 0; k < count; ++k) {
    if (k == from) {
      SplineAtSymbols(work.currentI, work.splineI, P, offset, sps, from, to, outI);
      SplineAtSymbols(work.currentQ, work.splineQ, P, offset, sps, from, to, outQ);
      k = to;
      if (k >= count) break;
    }
    outI[k] = fspCurrentSignalAt(work.currentI, work.splineI, n, at(k));
    outQ[k] = fspCurrentSignalAt(work.currentQ, work.splineQ, n, at(k));
  }
}

double fspWrapPhase(double phase) {
  phase -= std::trunc(phase / (2.0 * kPi)) * 2.0 * kPi;
  if (phase <= -kPi)
    phase += 2.0 * kPi;
  else if (phase > kPi)
    phase -= 2.0 * kPi;
  return phase;
}

int32_t fspGeneralAnalysis(FspDemodState& state, FspDemodWork& work, double* i, double* q, double* referenceI,
                           double* referenceQ, int32_t n, double accumulated) {
  const int32_t P = state.interpolation;
  const double sps = state.samplesPerSymbol;

  const double coarse = fspCoarseFrequency(state, i, q, n);
  if (coarse != 0.0) {
    fspDerotateBy(state, i, q, n, coarse);
    accumulated += coarse;
  }
  if (P > 1) {
    if (Interpolate(work, i, q, kFspModeNone, P, n) != 0) return -1;
  } else {
    work.currentI = i;
    work.currentQ = q;
  }

  fspCheckInterrupt();
  if (fspEstimationPass(state, 0, n) < 0) return -1;
  if (state.frequencyError != 0.0) {
    fspDerotateBy(state, i, q, n, state.frequencyError);
    accumulated += state.frequencyError;
  }

  const bool fsk = (state.flags & kFspFsk) != 0;
  const bool measurementFilter = fspMeasurementFilterName() != nullptr;
  const bool frequencyFiltering = fsk && measurementFilter;
  if (frequencyFiltering) {
    if (FilterFrequency(state, work, i, q, n) != 0) return -1;
    if (P < 2) {
      polarToIQ(work.magnitude, work.phase, work.interpolatedI, work.interpolatedQ, n);
    } else {
      polarToIQ(work.magnitude, work.phase, work.magnitude, work.phase, n);
      if (fspBlockFilter(work.magnitude, work.phase, kFspModeNone, P, n, work.interpolatedI, work.interpolatedQ) != 0)
        return -1;
    }
    work.currentI = work.interpolatedI;
    work.currentQ = work.interpolatedQ;
  } else if (Interpolate(work, i, q, kFspModeMeasurementFilter, P, n) != 0) {
    return -1;
  }

  fspCheckInterrupt();
  if (fspEstimationPass(state, 1, n) < 0) return -1;
  const double f = state.frequencyError;
  DerotateAtSymbols(state, i, q, n, f, state.phaseOffset);
  accumulated += f;
  double phase = state.phaseOffset;

  if (state.measuredSymbolPeriod != state.symbolPeriod) fspStoreSymbolRate(1.0 / state.measuredSymbolPeriod);

  if (frequencyFiltering) {
    if (FilterFrequency(state, work, i, q, n) != 0) return -1;
    polarToIQ(work.magnitude, work.phase, i, q, n);
    if (P > 1) {
      if (Interpolate(work, i, q, kFspModeNone, P, n) != 0) return -1;
    } else {
      work.currentI = i;
      work.currentQ = q;
    }
  } else if (P > 1) {
    if (Interpolate(work, i, q, kFspModeFilterInPlace, P, n) != 0) return -1;
  } else {
    if (measurementFilter && fspBlockFilter(i, q, kFspModeFilterInPlace, 0, n, nullptr, nullptr) != 0) return -1;
    work.currentI = i;
    work.currentQ = q;
  }

  // Symbol instants from the record start.
  state.symbolOffset += state.firstSample;
  if ((state.flags & (kFspMsk | kFspGmsk)) != 0) {
    state.symbolOffset += 0.5 * sps;
    state.lastSample -= static_cast<int32_t>(0.5 * sps);
  } else if (fsk) {
    state.lastSample -= 1;
  }
  state.firstSample = static_cast<int32_t>(state.symbolOffset);
  state.symbolCount = static_cast<int32_t>((state.lastSample - state.symbolOffset) / sps) + 1;
  state.symbolCount = std::clamp(state.symbolCount, 0, kFspMaxSymbols);
  state.lastSample = std::min(static_cast<int32_t>(state.symbolCount * sps + state.symbolOffset) + 1, n);

  if (fsk || (state.flags & kFspAsk) != 0) {
    state.frequencyError = accumulated;
    state.firstSample = 0;
    state.lastSample = n;
    fspCountSymbols(state, n);
    if (fsk) {
      fspAnalyzeFsk(state, i, q, referenceI, referenceQ, n);
    } else {
      fspAnalyzeAsk(state, i, q, n);
      state.symbolFrequency = state.symbolAmplitude;
    }
    return 0;
  }

  // Symbols from splines through the current signal.
  if (fspSplineCurrentSignal(state, work, n) != 0) return -1;
  fspExtractSymbols(state, work, state.symbolOffset, state.measuredI, state.measuredQ, state.symbolCount);
  const int32_t trim = std::min(state.symbolCount / 10, 10);
  const int32_t used = state.symbolCount - trim;
  const int32_t firstUsed = trim / 2;
  fspMeasureSymbolAmplitude(state, state.measuredI, state.measuredQ, firstUsed, used);
  fspCheckInterrupt();

  if (referenceI != nullptr && referenceQ != nullptr) {
    if (fspAlignReference(state, i, q, referenceI, referenceQ, n) != 0) return -1;
    // The reference scale reads the splines: made again only when the
    // signal was turned since (no factor without them).
    bool splined = true;
    if (state.phaseOffset != 0.0) {
      derotateIQ(i, q, state.phaseOffset, 0.0, n, i, q);
      if (P > 1) derotateIQ(work.interpolatedI, work.interpolatedQ, state.phaseOffset, 0.0, P * n,
                            work.interpolatedI, work.interpolatedQ);
      phase += state.phaseOffset;
      splined = fspSplineCurrentSignal(state, work, n) == 0;
    }
    const double factor = splined ? fspReferenceScale(state) : 1.0;
    scaleWindowIQ(state, referenceI, referenceQ, factor, n);
    fspMeasureSymbolAmplitude(state, state.referenceI, state.referenceQ, firstUsed, used);
    const double refined = state.frequencyError;
    DerotateAtSymbols(state, i, q, n, refined, state.phaseOffset);
    state.frequencyError = accumulated + refined;
    phase += state.phaseOffset;
  } else {
    fspEstimateOriginOffset(state, firstUsed, used);
    state.frequencyError = accumulated;
  }

  state.phaseOffset = fspWrapPhase(phase);
  subtractOffsetIQ(i, q, state.originOffsetI, state.originOffsetQ, n);
  return 0;
}

}  // namespace fsp
