// Unlike the engine's CarrierSearch.cpp: PSK and QAM metrics are cluster metrics of the phases as doubles, the PSK phase-step grid rounds on pi / M, 128QAM has 15 amplitude rings; the GMSK grid is shared (fsp/gmsk_step_grid.h).
// The carrier frequency search with its initial estimates, ring
// classification and metrics, and the two carrier phase estimators.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "element_loops.h"
#include "demod_estimation.h"
#include "demod_frame.h"
#include "fsp/amplitude_rings.h"
#include "fsp/gmsk_step_grid.h"
#include "fsp/symmetric_search.h"

namespace fsp {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kGridCandidates = 63;  // candidates of one grid search
constexpr int32_t kGridDivisions = 32;   // span / division = candidate step
constexpr double kQamRotation = kPi / 800;

int32_t RoundHalfAway(double x) { return static_cast<int32_t>(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5)); }

bool Rotated(const FspDemodState& state) { return (state.flags & kFspRotated) != 0; }

// The symbols of one search: phases, and for QAM rows the rings as
// (ring, index) pairs, ring 0 first.
struct SearchSymbols {
  const double* phases;
  int32_t count;
  const int32_t* order;   // symbol indices by ring
  const int32_t* ringEnd; // end of each ring in order
  int32_t rings;
};

// Classifies m symbols sampled at t into amplitude rings (QAM).
int32_t ClassifyRings(const FspDemodState& state, double t, int32_t m, std::vector<int32_t>& order,
                      std::vector<int32_t>& ringEnd) {
  // 128QAM (six levels a side) is split into 15 rings here.
  int32_t rings = fspAmplitudeRingCount(state.modulation->levelsPerAxis, m, 15);
  std::vector<int32_t> ring(m, 0);
  if (rings > 1) {
    FspArenaDoubles magnitudes(m);
    const int32_t sampled =
        magnitudes.data != nullptr ? fspSampleMagnitudes(state, t, state.samplesPerSymbol, magnitudes.data, m) : 0;
    rings = sampled == m ? fspClassifyAmplitudeRings(magnitudes.data, m, rings, ring.data()) : 1;
  }
  order.resize(m);
  ringEnd.assign(rings, 0);
  int32_t at = 0;
  for (int32_t g = 0; g < rings; ++g) {
    for (int32_t k = 0; k < m; ++k)
      if (ring[k] == g) order[at++] = k;
    ringEnd[g] = at;
  }
  return rings;
}

// The circle the reduced PSK phases lie on.
double PskPeriod(const FspDemodState& state) {
  const double u = 2.0 * kPi / state.modulation->states;
  return Rotated(state) ? 2.0 * u : u;
}

// The reduced phases of every stride-th symbol at frequency f into x: their
// count; period receives the circle they lie on.
int32_t ReducedPskPhases(const FspDemodState& state, const SearchSymbols& s, double f, double* x, int32_t stride,
                         double* period) {
  const double u = 2.0 * kPi / state.modulation->states;
  *period = PskPeriod(state);
  if (stride == 1) {
    fspReduceEveryPskPhase(s.phases, s.count, f, u, Rotated(state), x);
    return s.count;
  }
  int32_t n = 0;
  for (int32_t k = 0; k < s.count; k += stride) x[n++] = fspReducedPskPhase(s.phases, k, f, u, Rotated(state));
  return n;
}

// The PSK metric of every stride-th symbol at frequency f (x holds their
// reduced phases): stride 1 gives the metric of the search.
double PskMetric(const FspDemodState& state, const SearchSymbols& s, double f, double* x, int32_t stride = 1) {
  double period = 0.0;
  const int32_t n = ReducedPskPhases(state, s, f, x, stride, &period);
  return fspCircularClusterMetric(x, n, period);
}

// The pruning tests of the PSK search: the subsets of every 256th, every
// 16th and every 8th symbol (every 16th, at half the cost of every 8th,
// rules out the far candidates of a noisy record's wide search), then
// every second symbol by the bins of its phases (eight a phase: a lower
// bound of the subset's metric, close enough to rule out the candidates
// whose phases spread over the whole circle, at half the cost of all
// phases), then the bins of all phases.
constexpr int kHalfBinsStride = 2;
// The schedule numbers the subsets' tests by their place in the stride list
// of PskSurelyAbove (0 .. 3): the bins of all phases come after them.
constexpr int kBinsTest = 4;
constexpr int kHalfBinsPerValue = 8;

FspPruningSchedule PskPruningSchedule() { return {{0.5, 8}, {0.5, 8}, {0.5, 8}, {0.5, 4}, {0.1, 2}}; }

// Whether the PSK metric at f is surely above best, from subsets of the
// symbols, else from the bins of their phases (the metric is a circular
// cluster metric), each test tried as the schedule finds it worth it.
// *allReduced: x holds the reduced phases of every symbol at f, as
// PskMetric makes them.
bool PskSurelyAbove(const FspDemodState& state, const SearchSymbols& s, double f, double* x, double best,
                    FspPruningSchedule& schedule, bool* allReduced) {
  *allReduced = false;
  double period = 0.0;
  int32_t n = 0;
  const auto reduceAll = [&] {
    n = ReducedPskPhases(state, s, f, x, 1, &period);
    *allReduced = true;
  };
  if (fspClusterMetricSurelyAbove(
          s.count, best,
          [&](int stride) {
            if (stride == kHalfBinsStride) {  // the bound of the subset's metric, nothing known below 0
              reduceAll();
              return fspCircularClusterBound(fspDemodLibrary().arena, x, (n + 1) / 2, period, kHalfBinsPerValue,
                                             kHalfBinsStride);
            }
            const double metric = PskMetric(state, s, f, x, stride);
            return metric >= kFspNoMetric ? -1.0 : metric;  // the arena refused: nothing known
          },
          {256, 16, 8, kHalfBinsStride}, &schedule))
    return true;
  if (!schedule.Worth(kBinsTest)) return false;
  if (!*allReduced) reduceAll();
  const double bound = fspCircularClusterBound(fspDemodLibrary().arena, x, n, period);
  schedule.Tried(kBinsTest, best > 0.0 ? std::max(bound, 0.0) / best : 1.0);
  return bound > best;
}

double GmskMetric(const SearchSymbols& s, double f) {
  const int32_t m = s.count;
  if (m < 3) return kFspNoMetric;
  double sum[4] = {}, squares[4] = {};
  int32_t entries[4] = {};
  double reference = 0.0, measured = 0.0;
  for (int32_t k = 0; k + 2 < m; ++k) {
    const double e0 = s.phases[k + 1] - s.phases[k] - f;
    const double e1 = s.phases[k + 2] - s.phases[k + 1] - f;
    reference += e0 >= 0.0 ? kPi / 2.0 : -kPi / 2.0;
    measured += e0;
    const int32_t c = (e0 >= 0.0 ? 2 : 0) + (e1 >= 0.0 ? 1 : 0);
    const double v = reference - measured;
    sum[c] += v;
    squares[c] += v * v;
    ++entries[c];
  }
  double metric = 0.0;
  for (int32_t c = 0; c < 4; ++c) {
    if (entries[c] < 2) continue;
    const double mean = sum[c] / entries[c];
    const double variance = squares[c] / entries[c] - mean * mean;
    metric += variance * entries[c];
  }
  return metric / (m - 2);
}

double QamMetric(const SearchSymbols& s, double f, double* x) {
  double weighted = 0.0, weights = 0.0;
  int32_t begin = 0;
  for (int32_t g = 0; g < s.rings; ++g) {
    const int32_t end = s.ringEnd[g];
    const int32_t entries = end - begin;
    if (entries > 0) {
      for (int32_t e = 0; e < entries; ++e) {
        const int32_t k = s.order[begin + e];
        x[e] = fspReduceInto(s.phases[k] - k * f, kPi / 2.0);
      }
      const double weight = (2.0 * g + 1.0) * entries;
      weighted += weight * fspCircularClusterMetric(x, entries, kPi / 2.0);
      weights += weight;
    }
    begin = end;
  }
  return weights > 0 ? weighted / weights : kFspNoMetric;
}

// The phase steps of the symbols sampled at t: their count.
int32_t PhaseSteps(const FspDemodState& state, double t, int32_t symbols, double* steps) {
  const int32_t m = fspSampleSymbolPhases(state, t, steps, symbols);
  for (int32_t k = 0; k + 1 < m; ++k) steps[k] = steps[k + 1] - steps[k];
  return std::max(m - 1, 0);
}

// The phase-step grid search of the PSK initial estimate around f0 over s.
// A candidate's cost adds the steps' costs in their order (all of them
// worked out first into scratch, or one by one when the arena refused it).
double PhaseStepGrid(const FspDemodState& state, const double* d, int32_t n, double f0, double s) {
  const int32_t M = state.modulation->states;
  const bool rotated = Rotated(state);
  const double v = rotated ? 2.0 * kPi / M : kPi / M;
  const double most = rotated ? M / 2 - 1 : M;
  FspArenaDoubles costs(n);
  double best = kFspNoMetric, centre = f0;
  for (int32_t j = 0; j < kGridCandidates; ++j) {
    const double f = f0 - s + j * s / kGridDivisions;
    double cost = 0.0;
    if (costs.data != nullptr) {
      fspPhaseStepCosts(d, n, f, v, rotated, most, costs.data);
      for (int32_t k = 0; k < n; ++k) cost += costs.data[k];
    } else {
      for (int32_t k = 0; k < n; ++k) cost += fspPhaseStepCost(d[k], f, v, rotated, most);
    }
    cost *= 1.0 + 0.1 * std::fabs(f) / v;
    if (cost < best) {
      best = cost;
      centre = f;
    }
  }
  return centre;
}

// The phases and magnitudes of up to 81920 symbols at the symbol offset:
// the count (0 when the arena refused the arrays).
int32_t SampleAtSymbolOffset(const FspDemodState& state, FspArenaDoubles& phases, FspArenaDoubles& magnitudes) {
  if (phases.data == nullptr || magnitudes.data == nullptr) return 0;
  const double t = state.symbolOffset;
  return std::min(fspSampleSymbolPhases(state, t, phases.data, kFspMaxSymbols),
                  fspSampleMagnitudes(state, t, state.samplesPerSymbol, magnitudes.data, kFspMaxSymbols));
}

}  // namespace

namespace {

// Samples the symbols of a frequency search at t and calls search(s,
// metricAt, surelyAbove) with them: metricAt(f) the metric of candidate f,
// surelyAbove(f, best) true when that metric is known to lie above best
// without computing it. kFspNoMetric without symbols or scratch.
template <class Search>
double WithSearchSymbols(FspDemodState& state, double t, FspFrequencyMetric metric, int32_t symbols, Search search) {
  if (t < 0.0) t += state.samplesPerSymbol;
  FspArenaDoubles phases(symbols), scratch(symbols);
  if (phases.data == nullptr || scratch.data == nullptr) return kFspNoMetric;
  const int32_t m = fspSampleSymbolPhases(state, t, phases.data, symbols);
  if (m < 2) return kFspNoMetric;
  std::vector<int32_t> order, ringEnd;
  int32_t rings = 1;
  if (metric == FspFrequencyMetric::kQam) rings = ClassifyRings(state, t, m, order, ringEnd);
  const SearchSymbols s{phases.data, m, order.data(), ringEnd.data(), rings};
  // The candidate whose reduced phases the bound left in scratch (the bound
  // only reads them): its metric sorts them without reducing them again.
  bool reduced = false;
  double reducedAt = 0.0;
  // The schedule of the PSK pruning tests, told each metric computed after
  // them.
  FspPruningSchedule schedule = PskPruningSchedule();
  auto metricAt = [&](double f) {
    const bool kept = reduced && f == reducedAt;
    reduced = false;  // the metric sorts scratch
    switch (metric) {
      case FspFrequencyMetric::kPsk: {
        const double value =
            kept ? fspCircularClusterMetric(scratch.data, s.count, PskPeriod(state)) : PskMetric(state, s, f, scratch.data);
        schedule.Evaluated(value);
        return value;
      }
      case FspFrequencyMetric::kGmsk: return GmskMetric(s, f);
      case FspFrequencyMetric::kQam: return QamMetric(s, f, scratch.data);
    }
    return kFspNoMetric;
  };
  auto surelyAbove = [&](double f, double best) {
    if (metric != FspFrequencyMetric::kPsk) return false;
    const bool above = PskSurelyAbove(state, s, f, scratch.data, best, schedule, &reduced);
    reducedAt = f;
    return above;
  };
  return search(s, metricAt, surelyAbove);
}

}  // namespace

double fspFrequencySearch(FspDemodState& state, FspSearchWindow& window, double t, FspFrequencyMetric metric,
                          int32_t symbols) {
  return WithSearchSymbols(state, t, metric, symbols, [&](const SearchSymbols& s, auto metricAt, auto surelyAbove) {
    const int32_t H = std::max(window.count >> 1, 1);
    const SymmetricSearchResult found = fspSymmetricSearch(
        window.centre, H, window.width / H / (s.count - 1), metricAt, surelyAbove, [] { return true; },
        fspCheckInterrupt);
    window.centre = found.position;
    return found.best;
  });
}

int32_t fspFrequencyMetrics(FspDemodState& state, double t, FspFrequencyMetric metric, int32_t symbols,
                            const double* frequencies, int32_t count, double* metrics) {
  int32_t sampled = 0;
  WithSearchSymbols(state, t, metric, symbols, [&](const SearchSymbols& s, auto metricAt, auto) {
    sampled = s.count;
    for (int32_t k = 0; k < count; ++k) metrics[k] = metricAt(frequencies[k]);
    return 0.0;
  });
  return sampled;
}

double fspPskInitialFrequency(FspDemodState& state, double t, int32_t symbols) {
  FspArenaDoubles steps(symbols);
  if (steps.data == nullptr) return 0.0;
  const int32_t n = PhaseSteps(state, t, symbols, steps.data);
  if (n < 1) return 0.0;
  const double* d = steps.data;
  const bool rotated = Rotated(state);
  const double U = 2.0 * kPi / state.modulation->states * (rotated ? 2.0 : 1.0);
  const double h = U / 2.0;
  double f = 0.0, span = h;
  for (int32_t run = 0; run < 3; ++run) {
    f = PhaseStepGrid(state, d, n, f, span);
    span /= kGridDivisions;
  }
  if (rotated) f += h;
  double residual = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    double x = d[k] - f;
    x -= std::trunc(x / U) * U;
    if (x >= h) {
      x -= U;
    } else if (x < -h) {
      x += U;
    }
    residual += x;
  }
  f += residual / n;
  if (rotated) f += f >= 0.0 ? -h : h;
  return f;
}

double fspGmskInitialFrequency(FspDemodState& state, double t, int32_t symbols) {
  FspArenaDoubles steps(symbols), sorted(symbols);
  if (steps.data == nullptr || sorted.data == nullptr) return 0.0;
  const int32_t n = PhaseSteps(state, t, symbols, steps.data);
  if (n < 1) return 0.0;
  std::copy(steps.data, steps.data + n, sorted.data);
  return fspGmskStepGridFrequency(steps.data, n, fspPhaseStepCentre(sorted.data, n), fspCheckInterrupt);
}

double fspPhaseOffsetPsk(FspDemodState& state) {
  FspArenaDoubles phases(kFspMaxSymbols), magnitudes(kFspMaxSymbols);
  const double sps = state.samplesPerSymbol, f = state.frequencyError;
  const int32_t m = SampleAtSymbolOffset(state, phases, magnitudes);
  if (m < 1) return 0.0;
  const int32_t M = state.modulation->states;
  const double u = 2.0 * kPi / M;
  std::vector<double> r(m);
  for (int32_t k = 0; k < m; ++k) r[k] = fspReduceInto(phases.data[k] - k * f, u);
  std::vector<int32_t> byValue(m);
  std::iota(byValue.begin(), byValue.end(), 0);
  std::stable_sort(byValue.begin(), byValue.end(), [&](int32_t a, int32_t b) { return r[a] < r[b]; });
  // The w consecutive values (cyclically, +u after the wrap) of smallest span.
  const int32_t w = m - (m >> 3);
  auto value = [&](int32_t i) { return i < m ? r[byValue[i]] : r[byValue[i - m]] + u; };
  int32_t first = 0;
  double narrowest = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    const double span = value(i + w - 1) - value(i);
    if (i == 0 || span < narrowest) {
      narrowest = span;
      first = i;
    }
  }
  double weighted = 0.0, weights = 0.0;
  for (int32_t i = first; i < first + w; ++i) {
    const double weight = magnitudes.data[byValue[i % m]];
    weighted += weight * value(i);
    weights += weight;
  }
  const double theta = weights > 0 ? weighted / weights : value(first);
  const int32_t turns = RoundHalfAway((phases.data[0] - theta) / u);
  double phi = theta + turns * u - (state.firstSample + state.symbolOffset) * f / sps;
  if (M == 4 && !Rotated(state) && m > 1) phi += phases.data[1] - phases.data[0] - f < 0.0 ? -u / 2.0 : u / 2.0;
  return phi;
}

double fspPhaseOffsetQam(FspDemodState& state) {
  FspArenaDoubles phases(kFspMaxSymbols), magnitudes(kFspMaxSymbols);
  const double sps = state.samplesPerSymbol, f = state.frequencyError;
  const int32_t m = SampleAtSymbolOffset(state, phases, magnitudes);
  std::vector<double> pi(m), pq(m);
  for (int32_t k = 0; k < m; ++k) {
    pi[k] = magnitudes.data[k] * std::cos(phases.data[k] - k * f);
    pq[k] = magnitudes.data[k] * std::sin(phases.data[k] - k * f);
  }
  // Spread of the largest and smallest |I|, |Q| over all points.
  auto spread = [&]() {
    double lo = INFINITY, hi = 0.0;
    for (int32_t k = 0; k < m; ++k) {
      const double a = std::fabs(pi[k]), b = std::fabs(pq[k]);
      lo = std::min({lo, a, b});
      hi = std::max({hi, a, b});
    }
    return m > 0 ? hi - lo : 0.0;
  };
  double best = spread(), theta = 0.0;
  const double c = std::cos(kQamRotation), s = std::sin(kQamRotation);
  for (int32_t step = 1; step * kQamRotation < kPi / 2.0; ++step) {
    for (int32_t k = 0; k < m; ++k) {
      const double i = pi[k] * c + pq[k] * s;
      pq[k] = pq[k] * c - pi[k] * s;
      pi[k] = i;
    }
    const double value = spread();
    if (value < best) {
      best = value;
      theta = step * kQamRotation;
    }
  }
  return theta - (state.firstSample + state.symbolOffset) * f / sps;
}

}  // namespace fsp
