// The analysis range of the demodulation engine (burst search or window),
// the amplitude and phase tracks with their splines, and the entry of a
// timing and carrier pass.

#include <algorithm>
#include <cmath>

#include "DemodConstants.h"
#include "GPDemodEngine.h"

namespace Sorrel {

namespace {

// Samples the range reaches beyond the window on either side.
constexpr int kWindowMargin = 256;
// Compared with a peak amplitude, not a power, because PeakPower returns the square root.
constexpr double kSilence = 1e-20;
// Shortest range a pass accepts, in working samples.
constexpr int kShortestRange = 64;

// The window the range is searched in: [start, end), end n when unset or
// beyond the block.
struct SearchWindow {
  int start;
  int end;
};

// A negative start is raised to 0. In a block of 5000 samples an end of 0 or 6000 becomes 5000.
SearchWindow WindowOf(const DemodState& state, int n) {
  return {std::max(state.windowStart, 0),
          state.windowEnd <= 0 || state.windowEnd > n ? n : state.windowEnd};
}

// The range inside the burst, kept two symbols away from its edges unless
// the window cuts it first.
void RangeFromBurst(DemodState& state, const SearchWindow& window) {
  // At 16 samples per symbol the margin is 32: a burst from 100 to 900 with a window from 0 to 500
  // gives the range 132 to 500. A short burst can leave the end before the start, which
  // EstimateTimingAndCarrier rejects by its length test.
  const int margin = static_cast<int>(2.0 * state.samplesPerSymbol);
  state.rangeStart = state.burstStart + margin < window.start ? window.start : state.burstStart + margin;
  state.rangeEnd = window.end + margin < state.burstEnd ? window.end : state.burstEnd - margin;
}

void ClearRange(DemodState& state) { state.rangeStart = state.rangeEnd = 0; }

}  // namespace

void GPDemodEngine::SetRangeFromWindow(DemodState& state, int n) { FindRange(state, n, false); }

void GPDemodEngine::DetectBurst(DemodState& state, int n) { FindRange(state, n, true); }

// Sets sampleCount, the burst limits and the range. When the block is silent, no run is found or
// the arena has no room, the range is left empty, and the caller recognises the failure by that.
void GPDemodEngine::FindRange(DemodState& state, int n, bool searchBurst) {
  state.sampleCount = n;
  const SearchWindow window = WindowOf(state, n);
  if (state.modulation->burstThreshold == 0.0) {
    // No burst search for this class: the whole block.
    state.burstStart = 0;
    state.burstEnd = n - 1;
  } else {
    double* power = m_arena.AllocateDoubles(std::max(n, 1));
    const bool found = power != nullptr && (searchBurst ? SearchBurst(state, n, window.start, window.end, power)
                                                        : PeakPower(state, n, power) >= kSilence);
    // Released before the early return below, and just when the allocation succeeded, so the arena
    // stays balanced on both paths.
    if (power != nullptr) m_arena.Release(1);
    if (!found) {
      if (searchBurst) burstDetectionResult = 0;
      ClearRange(state);
      return;
    }
    if (!searchBurst) {
      // Without a search the widened window stands in for the burst. With 5000 samples, 16 per
      // symbol and a window from 1000 to 3000, the burst is 744 to 3256 and the range comes out as
      // the window itself. For an unset window the block edges limit it, giving 32 to 4967.
      state.burstStart = std::max(window.start - kWindowMargin, 0);
      state.burstEnd = std::min(window.end + kWindowMargin, n - 1);
    }
  }
  RangeFromBurst(state, window);
  if (searchBurst) {
    const bool startsInside = state.windowStart < state.burstStart;
    const bool endsInside = state.burstEnd < state.windowEnd;
    // Counts the burst edges lying strictly inside the window. A window from 100 to 5000 around a
    // burst from 300 to 4000 gives 2, the value EstimateTimingAndCarrier demands.
    burstDetectionResult = (startsInside ? 1 : 0) + (endsInside ? 1 : 0);
  }
}

// Fills power with squared magnitudes but returns the peak amplitude, which it also stores in the
// state. The stride skips the interpolated samples of an upsampled working signal.
double GPDemodEngine::PeakPower(DemodState& state, int n, double* power) const {
  const int stride = std::max(state.upsampleFactor, 1);
  double peak = 0.0;
  for (int k = 0; k < n; ++k) {
    const double i = m_signalI[k * stride], q = m_signalQ[k * stride];
    power[k] = i * i + q * q;
    peak = std::max(peak, power[k]);
  }
  state.peakAmplitude = std::sqrt(peak);
  return state.peakAmplitude;
}

bool GPDemodEngine::SearchBurst(DemodState& state, int n, int windowStart, int windowEnd,
                                double* power) {
  if (PeakPower(state, n, power) < kSilence) return false;
  const SearchWindow window{windowStart, windowEnd};
  const double peak = state.peakAmplitude * state.peakAmplitude;
  // A nonzero detectionThreshold takes precedence over the modulation's own. It is a fraction of
  // the peak amplitude and is squared for use on powers: peak 2 and fraction 0.5 give a threshold
  // of 1.
  const double t = detectionThreshold != 0.0f ? detectionThreshold : state.modulation->burstThreshold;
  const double threshold = peak * t * t;
  // A run of samples above the threshold closes after a symbol's worth of
  // samples at or below it; the run overlapping the window most wins.
  const int gapLimit = std::max(static_cast<int>(state.samplesPerSymbol), 1);
  const int scanEnd = std::min(window.end + kWindowMargin, n - 1);
  // The scan goes on past scanEnd so that a run still open there can collect its gap and close.
  // The index test comes first in the condition, so power is not read at those positions.
  const int stop = scanEnd + gapLimit + 1;
  int bestOverlap = 0;
  bool inRun = false, endMarked = false;
  int runStart = 0, runEnd = 0, gap = 0;
  for (int k = std::max(window.start - kWindowMargin, 0); k < stop; ++k) {
    if (k < scanEnd && power[k] > threshold) {
      if (!inRun) runStart = k;
      inRun = true;
      endMarked = false;
      gap = 0;
      continue;
    }
    if (!inRun) continue;
    if (!endMarked) {
      // The first sample of the gap is remembered as the end, so the gap is not counted into the
      // burst. With a limit of 16 and the last strong sample at 499, the run closes at 515 but
      // ends at 500. A strong sample before that cancels the mark and the run continues.
      runEnd = k;
      endMarked = true;
    }
    if (++gap < gapLimit) continue;
    inRun = false;
    const int overlap = std::min(window.end, runEnd) - std::max(window.start, runStart);
    // The strict comparison keeps the earlier of two runs with equal overlap and leaves out runs
    // that miss the window.
    if (overlap > bestOverlap) {
      bestOverlap = overlap;
      state.burstStart = runStart;
      state.burstEnd = runEnd;
    }
    if (k >= window.end) break;
  }
  if (bestOverlap <= 0) return false;
  state.burstEnd = std::min(state.burstEnd, n - 1);
  return true;
}

// Fills the amplitude track and the unwrapped phase track. A zero sample has no angle of its own
// and repeats the previous one, so silence adds no phase step.
void GPDemodEngine::ComputeTracks(const double* i, const double* q, int n) {
  double previous = 0.0, unwrapped = 0.0;
  for (int k = 0; k < n; ++k) {
    const bool zero = i[k] == 0.0 && q[k] == 0.0;
    m_amplitudeTrack[k] = zero ? 0.0 : std::sqrt(i[k] * i[k] + q[k] * q[k]);
    const double phase = zero ? previous : std::atan2(q[k], i[k]);
    if (k == 0) {
      unwrapped = phase;
    } else {
      double step = phase - previous;
      // Both angles come from atan2, so a single turn is enough to correct a step. From 3.0 to
      // -3.0 the step of -6 becomes about 0.283 and the track goes on to 3.283.
      if (step > kPi) step -= 2.0 * kPi;
      if (step < -kPi) step += 2.0 * kPi;
      unwrapped += step;
    }
    m_phaseTrack[k] = unwrapped;
    previous = phase;
  }
}

bool GPDemodEngine::SplineCoefficients(const double* y, int m, double* c) {
  double* work = m_arena.AllocateDoubles(std::max(m, 1));
  if (work == nullptr) return false;
  NaturalSplineCoefficients(y, m, c, work);
  m_arena.Release(1);
  return true;
}

// Solves two curves of the same length in one call with a single scratch array. Returns false,
// with the outputs untouched, when the arena has no room.
bool GPDemodEngine::SplineCoefficients(const double* y1, const double* y2, int m, double* c1, double* c2) {
  double* work = m_arena.AllocateDoubles(std::max(m, 1));
  if (work == nullptr) return false;
  NaturalSplineCoefficients(y1, y2, m, c1, c2, work);
  m_arena.Release(1);
  return true;
}

// Computes the tracks from sample 0 but the splines over the range alone, stored at the same
// offsets as their tracks. Returns the number of symbols to analyse, or -1.
int GPDemodEngine::PrepareTracks(DemodState& state, int n) {
  const int factor = std::max(state.upsampleFactor, 1);
  const int samples = std::min(n * factor, kDemodUpsampledCapacity);
  ComputeTracks(m_signalI, m_signalQ, samples);
  const int first = state.rangeStart * factor;
  // The added one takes in the sample at the range end, as far as the block reaches.
  const int points = std::min((state.rangeEnd - state.rangeStart) * factor + 1, samples - first);
  if (first < 0 || points < 1) return -1;
  if (!SplineCoefficients(m_amplitudeTrack + first, m_phaseTrack + first, points, m_amplitudeSpline + first,
                          m_phaseSpline + first))
    return -1;
  int symbols = std::min(static_cast<int>((state.rangeEnd - state.rangeStart) / state.samplesPerSymbol),
                         kDemodInputLimit);
  const int fewest = (state.flags & MOD_FSK) != 0 ? 8 : 16;
  if (symbols < fewest) {
    WriteError("Too few symbols.");
    return -1;
  }
  // The length limit is applied after the test for too few symbols, so it can bring the count
  // below that minimum.
  if (m_analyzeLength > 0.0)
    symbols = std::min(symbols, static_cast<int>(m_analyzeLength / state.samplesPerSymbol));
  return symbols;
}

// Returns 0 on success. The estimates are cleared first, so each pass reports what remains in the
// signal it was given, and DemodulatePrepared adds the frequencies up.
int GPDemodEngine::EstimateTimingAndCarrier(DemodState& state, int n, int pass) {
  state.frequency = state.phase = state.amplitude = state.deviation = state.levelSpan = 0.0;
  if (pass == 0 && (state.flags & MOD_QAM) != 0) return 0;  // QAM is estimated once, filtered
  burstDetectionResult = 0;
  if (burstDetectionMode != 0) {
    DetectBurst(state, n);
    // Both burst edges must lie inside the window; a burst cut off at either side ends the pass.
    if (burstDetectionResult != 2) return -1;
  } else {
    SetRangeFromWindow(state, n);
  }
  // An empty range left by FindRange after a failed level check also ends here.
  if (state.rangeEnd - state.rangeStart < kShortestRange) {
    WriteError("Data size is too short.");
    return -1;
  }
  const int symbols = PrepareTracks(state, n);
  if (symbols < 0) return -1;
  return SearchTimingAndCarrier(state, symbols, pass);
}

}  // namespace Sorrel
