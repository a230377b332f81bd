// The drift of the phase steps and the carrier phase at the symbol
// instants.

#include <algorithm>
#include <cmath>

#include "DemodConstants.h"
#include "GPDemodEngine.h"
#include "PhaseReduction.h"
#include "sorrel/SorrelException.h"

namespace Sorrel {

namespace {

// Least distance between the high and low dense levels at which their midpoint counts as the GMSK
// drift; a smaller one yields 0.
constexpr double kGmskOpening = 2.8274333882308142;  // 0.9 pi
// Trial rotations across a quarter turn, 0.225 degrees apart. A full quarter turn merely swaps |x|
// and |y|, so the search stops one step short of it.
constexpr int kQamAngles = 400;

// The mean of the middles of the first run of t-wide windows of sorted
// values whose spread stays below u, scanning from the low end (step +1) or
// the high end (step -1); fallback when no window qualifies.
double DenseRunMean(const double* sorted, int n, int t, double u, int step, double fallback) {
  const int last = n - t;
  if (last < 0) return fallback;
  double sum = 0.0;
  int count = 0;
  for (int p = step > 0 ? 0 : last; p >= 0 && p <= last; p += step) {
    // The comparison is strict, so when all steps are equal u is 0, no window qualifies and the
    // fallback is returned.
    const bool dense = sorted[p + t - 1] - sorted[p] < u;
    if (dense) {
      sum += sorted[p + t / 2];
      ++count;
    } else if (count > 0) {
      break;
    }
  }
  return count > 0 ? sum / count : fallback;
}

}  // namespace

// Finds the lowest and highest densely occupied step levels, centres the grid between them, then
// corrects that centre by the histogram peak of the steps folded to one grid spacing. No steps or
// a failed allocation gives 0.
double GPDemodEngine::EstimateDriftFromPhase(DemodState& state, const double* steps, int n) {
  if (n <= 0) return 0.0;
  const auto [lowest, highest] = std::minmax_element(steps, steps + n);
  const double e = *lowest, f = *highest;
  const ModulationTableRow& row = *state.modulation;
  if (row.states == 2 && (state.flags & MOD_PSK) == 0) return (e + f) / 2.0;
  double* sorted = m_arena.AllocateDoubles(2LL * n);
  if (sorted == nullptr) return 0.0;
  double* reduced = sorted + n;
  std::copy(steps, steps + n, sorted);
  SortAscending(sorted, nullptr, n, e, f);
  const bool rotating = (state.flags & MOD_ROTATING) != 0;
  const double o = kTwoPi / row.states * (rotating ? 2.0 : 1.0);
  const int order = rotating ? row.states / 2 : row.states;
  // Window length, forced odd so that t / 2 is its exact middle: 200 steps and order 4 give 200 /
  // 16 = 12, then 13.
  const int t = std::clamp(n / (4 * std::max(order, 1)), 3, 15) | 1;
  // Half of t average spacings, so a window qualifies only where values lie about twice as close
  // as an even spread would place them.
  const double u = (f - e) / n * t / 2.0;
  double b = DenseRunMean(sorted, n, t, u, 1, e);
  double a = DenseRunMean(sorted, n, t, u, -1, f);
  double result = 0.0;
  if ((state.flags & MOD_GMSK) != 0) {
    result = a - b >= kGmskOpening ? (a + b) / 2.0 : 0.0;
  } else {
    // Widened towards the side with more room until the span covers the
    // grid but one part of it.
    const double target = kTwoPi - (rotating ? 1.5 : 0.5) * o;
    for (int k = 0; k < 64 && a - b < target; ++k) {
      if (f - a > b - e)
        a += o;
      else
        b -= o;
    }
    const double d = (a + b) / 2.0;
    for (int k = 0; k < n; ++k) reduced[k] = ReducedPhase(steps[k] - d, o);
    const double y = PhaseHistogramPeak(reduced, n, o);
    // Without rotation, a peak in the upper half of the period is a small negative offset: o =
    // 1.57 and y = 1.47 give -0.10. With rotation, the offset is measured from o / 2.
    result = d + (rotating ? y - o / 2.0 : (y > o / 2.0 ? y - o : y));
  }
  m_arena.Release(1);
  return result;
}

// Estimates the carrier phase at sample 0 from the amplitude-weighted mean of the symbol phases
// folded to the grid. A failed allocation sets m_searchFailed, since the returned 0 is also a
// possible phase.
double GPDemodEngine::EstimatePhaseOffset(DemodState& state, int) {
  const int capacity = kDemodInputLimit;
  void* block = m_arena.Allocate(static_cast<long long>(capacity) * (3 * sizeof(double) + sizeof(int)));
  if (block == nullptr) {
    m_searchFailed = true;
    return 0.0;
  }
  double* phases = static_cast<double*>(block);
  double* amplitudes = phases + capacity;
  double* r = amplitudes + capacity;
  int* index = reinterpret_cast<int*>(r + capacity);
  const int c = std::min(SamplePhaseAtSymbols(state, state.timing, phases, capacity),
                         SampleAmplitudeAtSymbols(state, state.timing, amplitudes, capacity));
  const double d = kTwoPi / state.modulation->states;
  const double f = state.frequency;
  for (int k = 0; k < c; ++k) {
    // Subtracting k * f removes the carrier's advance per symbol, so only the offset within one
    // grid spacing is left.
    r[k] = ReducedPhase(phases[k] - k * f, d);
    index[k] = k;
  }
  SortAscending(r, index, c, 0.0, d);
  // The narrowest circular window of c - c/8 sorted values: the cluster.
  const int width = c - c / 8;
  int start = 0;
  double narrowest = 1e300;
  for (int k = 0; k < c && width > 0; ++k) {
    const int last = k + width - 1;
    // A window running past the end continues with the smallest values raised by d, so a cluster
    // straddling 0 is still seen as narrow.
    const double span = (last < c ? r[last] : r[last - c] + d) - r[k];
    if (span < narrowest) {
      narrowest = span;
      start = k;
    }
  }
  double weighted = 0.0, weights = 0.0;
  for (int j = 0; j < width; ++j) {
    const int k = start + j;
    const double value = k < c ? r[k] : r[k - c] + d;
    // Amplitudes stay in symbol order; index leads from a sorted phase back to its symbol.
    const double a = amplitudes[index[k < c ? k : k - c]];
    weighted += a * value;
    weights += a;
  }
  // Read before the release, because phases lies in the arena block.
  const double p0 = c > 0 ? phases[0] : 0.0, p1 = c > 1 ? phases[1] : 0.0;
  m_arena.Release(1);
  if (weights == 0.0)
    throw SorrelException{SORREL_SIGNAL_LEVEL_TOO_LOW, SorrelErrorMessage(SORREL_SIGNAL_LEVEL_TOO_LOW),
                          "SorrelCore/src/analysis/gpdemod/GPDemod", 3677};
  const double mean = weighted / weights;
  // The grid point nearest to the first symbol's phase.
  const double turns = (p0 - mean) / d;
  const double k = std::trunc(turns + (turns >= 0.0 ? 0.5 : -0.5));
  // Carries the phase back from the first symbol to sample 0: f = 0.1, 40 samples and 8 per symbol
  // subtract 0.5.
  double result = mean + k * d - f * (state.rangeStart + state.timing) / state.samplesPerSymbol;
  if (state.modulation->states == 4) result += p1 - p0 - f >= 0.0 ? d / 2.0 : -d / 2.0;
  return result;
}

double GPDemodEngine::EstimateQamPhaseOffset(DemodState& state, int c) {
  double* points = m_arena.AllocateDoubles(3LL * std::max(c, 1));
  if (points == nullptr) {
    m_searchFailed = true;
    return 0.0;
  }
  double* x = points;
  double* y = x + std::max(c, 1);
  double* amplitudes = y + std::max(c, 1);
  const int n = std::min(SamplePhaseAtSymbols(state, state.timing, x, c),
                         SampleAmplitudeAtSymbols(state, state.timing, amplitudes, c));
  const double f = state.frequency;
  for (int k = 0; k < n; ++k) {
    // x still holds the phase here and is overwritten by the coordinate, so the angle is taken
    // first.
    const double angle = x[k] - k * f;
    x[k] = amplitudes[k] * std::cos(angle);
    y[k] = amplitudes[k] * std::sin(angle);
  }
  // The rotation that brings the outermost coordinates closest to the
  // square grid's edges: the smallest span of |coordinate|.
  const double step = kPi / 2.0 / kQamAngles;
  const double cs = std::cos(step), sn = std::sin(step);
  double bestAngle = 0.0, bestSpan = 1e300;
  for (int a = 0; a < kQamAngles; ++a) {
    double most = 0.0, least = 1e300;
    for (int k = 0; k < n; ++k) {
      const double u = std::fabs(x[k]), v = std::fabs(y[k]);
      most = std::max({most, u, v});
      least = std::min({least, u, v});
    }
    if (most - least < bestSpan) {
      bestSpan = most - least;
      bestAngle = a * step;
    }
    // Each pass turns the points back by one more step, so trial a sees them rotated by -a * step
    // without new trigonometry.
    for (int k = 0; k < n; ++k) {
      const double u = x[k] * cs + y[k] * sn;
      y[k] = y[k] * cs - x[k] * sn;
      x[k] = u;
    }
  }
  m_arena.Release(1);
  return bestAngle - (state.rangeStart + state.timing) * f / state.samplesPerSymbol;
}

}  // namespace Sorrel
