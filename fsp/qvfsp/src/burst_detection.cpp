// The burst detection and the symbol count: the analysed sample range of
// the record, and the magnitude and phase of the current signal with their
// spline coefficients, which the searches read between samples.

#include <algorithm>
#include <cmath>

#include "demod_arena_routines.h"
#include "demod_estimation.h"
#include "demod_frame.h"
#include "demod_handover.h"

namespace fsp {

namespace {

// Record samples the burst search looks at beyond each end of the window.
constexpr int32_t kWindowMargin = 256;
constexpr double kSilence = 1e-20;
constexpr int32_t kFewestSymbols = 16;
constexpr int32_t kFewestFskSymbols = 8;

}  // namespace

int32_t fspDetectBurst(FspDemodState& state, int32_t n) {
  const FspDemodWork& work = fspDemodWork();
  state.sampleCount = n;
  const int32_t ws = state.windowStart >= 1 ? state.windowStart : 0;
  const int32_t we = (state.windowEnd < 1 || state.windowEnd > n) ? n : state.windowEnd;
  const double threshold = state.modulation->burstThreshold;

  if (!(threshold > 0)) {
    state.burstStart = 0;
    state.burstEnd = n - 1;
  } else {
    state.burstStart = state.burstEnd = state.firstSample = state.lastSample = 0;
    // Sample powers of the record (interpolated sample k P) in the magnitude array.
    const int32_t P = std::max(state.interpolation, 1);
    double* power = fspDemodWork().magnitude;
    double peak = 0.0;
    for (int32_t k = 0; k < n; ++k) {
      const double i = work.currentI[k * P], q = work.currentQ[k * P];
      power[k] = i * i + q * q;
      peak = std::max(peak, power[k]);
    }
    state.peakAmplitude = std::sqrt(peak);
    if (state.peakAmplitude < kSilence) return 0;

    // Runs above the threshold, ended by m samples below it.
    const double level = peak * threshold * threshold;
    const int32_t m = static_cast<int32_t>(state.samplesPerSymbol) + 1;
    const int32_t e = std::min(we + kWindowMargin, n - 1);
    bool open = false;
    int32_t runStart = 0, runEnd = 0, below = 0, best = 0;
    for (int32_t i = std::max(ws - kWindowMargin, 0); i < e + m; ++i) {
      if (i < e && power[i] > level) {
        if (!open) {
          open = true;
          runStart = i;
        }
        below = 0;
        continue;
      }
      if (below == 0) {
        below = 1;
        runEnd = i;
      } else {
        ++below;
      }
      if (below == m && open) {
        // Only the part inside the window counts; a run wholly outside it
        // has no positive length.
        const int32_t length = std::min(runEnd, we) - std::max(runStart, ws);
        if (length > best) {
          state.burstStart = runStart;
          state.burstEnd = runEnd;
          best = length;
        }
        runEnd = we;
        if (i >= we) break;
        open = false;
      }
    }
    if (best < 1) return 0;
    state.burstEnd = std::min(state.burstEnd, n - 1);
  }
  state.firstSample = std::max(state.burstStart, ws);
  state.lastSample = std::min(state.burstEnd, we);
  return state.firstSample;
}

int32_t fspCountSymbols(FspDemodState& state, int32_t n) {
  FspDemodWork& work = fspDemodWork();
  const int32_t P = std::max(state.interpolation, 1);
  const int32_t computed = P > 1 ? n * P : n;
  magnitudePhaseIQ(state, work.currentI, work.currentQ, computed);

  // The splines end at the last computed value (a last sample of n has no
  // value one step past it).
  work.splineOrigin = P * state.firstSample;
  work.splineCount = std::clamp(P * (state.lastSample - state.firstSample) + 1, 1,
                                std::max(computed - work.splineOrigin, 1));
  if (splineSetupUniformPairArena(work.magnitude + work.splineOrigin, work.phase + work.splineOrigin, work.splineCount,
                                  work.magnitudeSpline, work.phaseSpline) != 0)
    return -1;

  int32_t count = static_cast<int32_t>((state.lastSample - state.firstSample) / state.samplesPerSymbol);
  count = std::min(count, kFspMaxSymbols);
  const int32_t fewest = (state.flags & kFspFsk) != 0 ? kFewestFskSymbols : kFewestSymbols;
  if (count < fewest) {
    state.dataLengthStatus = -1;
    fspLogError("Too few symbols.");
    return -1;
  }
  const double analyzeLength = fspDemodLibrary().analyzeLength;
  if (analyzeLength > 0) count = std::min(static_cast<int32_t>(analyzeLength / state.samplesPerSymbol), count);
  return count;
}

}  // namespace fsp
