// Unlike qvfsp's timing_search.cpp: the same smoothed search over candidate instants on the spline tracks, but with the engine's criteria 100-104 and their whole-number cluster spreads.
// The timing and carrier pass after its entry: symbol timing by minimising a
// timing criterion over candidate instants on the spline-interpolated
// tracks, then the carrier frequency and (second pass) phase.

#include <algorithm>
#include <array>
#include <type_traits>
#include <cmath>

#include "DemodConstants.h"
#include "GPDemodEngine.h"
#include "PhaseReduction.h"

namespace Sorrel {

namespace {

constexpr double kWorst = 1e30;
constexpr int kMostTimingCandidates = 520;

// Two doubles and two ints, element by element (GCC/Clang vectors).
typedef PhasePair DoublePair;
typedef int IntPair __attribute__((vector_size(8)));

// The variance (at least 0) of n > 0 values value(0) .. value(n - 1): V is
// double, or a pair for two sets of values side by side (each element as
// alone).
template <class V, class Value>
V VarianceOf(Value value, int n) {
  V sum{}, squares{};
  for (int k = 0; k < n; ++k) {
    const V v = value(k);
    sum += v;
    squares += v * v;
  }
  const V mean = sum / static_cast<double>(n);
  const V spread = squares / static_cast<double>(n) - mean * mean;
  return spread < 0.0 ? V{} : spread;
}

double Variance(const double* v, int n) {
  if (n <= 0) return 0.0;
  return VarianceOf<double>([v](int k) { return v[k]; }, n);
}

}  // namespace

int GPDemodEngine::SampleTrackAtSymbols(const DemodState& state, const double* track,
                                        const double* spline, double t, double* out, int c) const {
  int count = 0;
  SampleTrackAtInstants(state, track, spline, &t, 1, out, &count, c);
  return count;
}

void GPDemodEngine::SampleTrackAtInstants(const DemodState& state, const double* track, const double* spline,
                                          const double* instants, int candidates, double* out, int* counts,
                                          int c) const {
  const int factor = std::max(state.upsampleFactor, 1);
  const int limit = (state.rangeEnd - state.rangeStart) * factor;
  const int first = state.rangeStart * factor;
  const double sps = state.samplesPerSymbol;
  const double* y = track + first;
  const double* sigma = spline + first;
  std::fill(counts, counts + candidates, 0);
  // Symbol by symbol block, all candidates: the track around a block stays
  // in cache while every candidate reads it. Positions lie in [0, limit)
  // and the spline has limit + 1 points, so a position's interval is its
  // integer part as it stands (SplineValue's limits apply to none).
  constexpr int kBlock = 64;
  for (int from = 0; from < c; from += kBlock) {
    const int to = std::min(c, from + kBlock);
    for (int j = 0; j < candidates; ++j) {
      if (counts[j] < from) continue;  // its symbols ended in an earlier block
      const double t = instants[j];
      double* row = out + static_cast<long long>(j) * c;
      int k = from;
      // Positions grow with k: when the block's last one lies inside the
      // range, all do, and they go two at a time (each element computed as
      // alone).
      if (std::max(factor * t + (to - 1) * factor * sps, 0.0) < limit) {
        for (; k + 1 < to; k += 2) {
          const DoublePair steps = {static_cast<double>(k * factor), static_cast<double>((k + 1) * factor)};
          DoublePair x = factor * t + steps * sps;
          x = x < 0.0 ? DoublePair{} : x;
          const IntPair interval = __builtin_convertvector(x, IntPair);
          const int i0 = interval[0], i1 = interval[1];
          const DoublePair value =
              fspSplinePieceAt(DoublePair{y[i0], y[i1]}, DoublePair{y[i0 + 1], y[i1 + 1]},
                               DoublePair{sigma[i0], sigma[i1]}, DoublePair{sigma[i0 + 1], sigma[i1 + 1]}, 1.0,
                               x - __builtin_convertvector(interval, DoublePair));
          row[k] = value[0];
          row[k + 1] = value[1];
        }
      }
      for (; k < to; ++k) {
        const double x = std::max(factor * t + k * factor * sps, 0.0);
        if (x >= limit) break;
        // (Not a number: the first interval, as SplineValue takes it.)
        row[k] = fspSplinePiece(FspUniformGrid{}, y, sigma, x < limit ? static_cast<int>(x) : 0, x);
      }
      counts[j] = k;
    }
  }
}

int GPDemodEngine::SamplePhaseAtSymbols(const DemodState& state, double t, double* out, int c) const {
  return SampleTrackAtSymbols(state, m_phaseTrack, m_phaseSpline, t, out, c);
}

int GPDemodEngine::SampleAmplitudeAtSymbols(const DemodState& state, double t, double* out, int c) const {
  const int count = SampleTrackAtSymbols(state, m_amplitudeTrack, m_amplitudeSpline, t, out, c);
  for (int k = 0; k < count; ++k) out[k] = std::max(out[k], 0.0);
  return count;
}

int GPDemodEngine::PhaseStepsAtSymbols(const DemodState& state, double t, double* out, int c) const {
  const int count = SamplePhaseAtSymbols(state, t, out, c);
  for (int k = 0; k + 1 < count; ++k) out[k] = out[k + 1] - out[k];
  return std::max(count - 1, 0);
}

void GPDemodEngine::SampleTimingCandidates(int sd, const DemodState& state, const double* instants, int candidates,
                                           int c, double* values, double* later, int* counts, int* laterCounts) const {
  std::fill(counts, counts + candidates, 0);
  std::fill(laterCounts, laterCounts + candidates, 0);
  if (sd == 102 || sd == 103) {
    SampleTrackAtInstants(state, m_phaseTrack, m_phaseSpline, instants, candidates, values, counts, c);
    if (sd == 102) {
      // The same instants one working sample later (each sum as the single
      // instant's t + 1.0 gives it).
      for (int j = 0; j < candidates; ++j) {
        const double next = instants[j] + 1.0;
        SampleTrackAtInstants(state, m_phaseTrack, m_phaseSpline, &next, 1, later + static_cast<long long>(j) * c,
                              laterCounts + j, c);
      }
    }
  } else if (sd >= 100 && sd <= 104) {
    SampleTrackAtInstants(state, m_amplitudeTrack, m_amplitudeSpline, instants, candidates, values, counts, c);
    for (int j = 0; j < candidates; ++j) {
      double* row = values + static_cast<long long>(j) * c;
      int k = 0;
      for (; k + 1 < counts[j]; k += 2) {  // std::max(value, 0.0), two at a time
        const DoublePair v = {row[k], row[k + 1]};
        const DoublePair clamped = v < 0.0 ? DoublePair{} : v;
        row[k] = clamped[0];
        row[k + 1] = clamped[1];
      }
      for (; k < counts[j]; ++k) row[k] = std::max(row[k], 0.0);
    }
  }
}

double GPDemodEngine::EvaluateTimingCriterion(int sd, DemodState& state, double t, int c) {
  double* values = m_arena.AllocateDoubles(2LL * std::max(c, 1));
  if (values == nullptr) {
    m_searchFailed = true;
    return kWorst;
  }
  int count = 0, laterCount = 0;
  SampleTimingCandidates(sd, state, &t, 1, c, values, values + std::max(c, 1), &count, &laterCount);
  const double result = TimingCriterionOfSamples(sd, state, values, count, values + std::max(c, 1), laterCount);
  m_arena.Release(1);
  return result;
}

template <int Lanes>
std::array<double, Lanes> GPDemodEngine::PhaseStepSpreads(DemodState& state, double* const (&rows)[Lanes], int count,
                                                          double grid, bool gaussian) {
  // One lane per row: a double, or a pair of doubles for two rows side by
  // side (each element as its row alone).
  using Lane = std::conditional_t<Lanes == 1, double, DoublePair>;
  auto gather = [&rows](int k) {
    if constexpr (Lanes == 1)
      return rows[0][k];
    else
      return DoublePair{rows[0][k], rows[1][k]};
  };
  auto scatter = [&rows](int k, Lane v) {
    if constexpr (Lanes == 1) {
      rows[0][k] = v;
    } else {
      rows[0][k] = v[0];
      rows[1][k] = v[1];
    }
  };
  for (int r = 0; r < Lanes; ++r)
    for (int k = 0; k + 1 < count; ++k) rows[r][k] = rows[r][k + 1] - rows[r][k];
  const int n = std::max(count - 1, 0);
  Lane drift{};
  for (int r = 0; r < Lanes; ++r) {
    const double d = gaussian ? EstimateDriftFromPhase(state, rows[r], n) : 0.0;
    if constexpr (Lanes == 1)
      drift = d;
    else
      drift[r] = d;
  }
  const double inverse = 1.0 / grid;
  int k = 0;
  if constexpr (Lanes == 1) {
    for (; k + 1 < n; k += 2) {
      const DoublePair reduced = ReducedPhase(DoublePair{rows[0][k] - drift, rows[0][k + 1] - drift}, grid, inverse);
      rows[0][k] = reduced[0];
      rows[0][k + 1] = reduced[1];
    }
  }
  for (; k < n; ++k) scatter(k, ReducedPhase(gather(k) - drift, grid, inverse));
  if (!gaussian) {
    // The reduced values move up by less than a grid step.
    Lane shift{};
    for (int r = 0; r < Lanes; ++r) {
      const double s = PhaseHistogramPeak(rows[r], n, grid) - grid / 2.0;
      if constexpr (Lanes == 1)
        shift = s;
      else
        shift[r] = s;
    }
    for (k = 0; k < n; ++k) scatter(k, ReducedPhaseBelowTwoPeriods(gather(k) - shift, grid));
  }
  std::array<double, Lanes> spreads{};
  if (n > 0) {
    const Lane variance = VarianceOf<Lane>(gather, n);
    for (int r = 0; r < Lanes; ++r) {
      if constexpr (Lanes == 1)
        spreads[r] = variance;
      else
        spreads[r] = variance[r];
    }
  }
  return spreads;
}

double GPDemodEngine::TimingCriterionOfSamples(int sd, DemodState& state, double* values, int count, double* more,
                                               int moreCount) {
  if (sd < 100 || sd > 104) {
    WriteError("ERROR, wrong sd_type");
    m_searchFailed = true;
    return kWorst;
  }
  const ModulationTableRow& row = *state.modulation;
  double result = kWorst;
  switch (sd) {
    case 100: {  // two amplitude levels far apart
      double lower = 0.0, upper = 0.0;
      TwoLevelMeans(values, count, &lower, &upper);
      result = upper > lower ? 1.0 / (upper - lower) : kWorst;
      break;
    }
    case 101:  // amplitudes on their levels
      result = (state.flags & MOD_QAM) != 0 ? ClusterSpread(values, count, state.peakAmplitude)
                                            : Variance(values, count);
      break;
    case 102: {  // the opening between the two frequency groups
      const int m = std::min(count, moreCount);
      if (m <= 0) break;
      for (int k = 0; k < m; ++k) values[k] = more[k] - values[k];
      const auto [low, high] = std::minmax_element(values, values + m);
      const double centre = (*low + *high) / 2.0;
      double largestNegative = -kWorst, smallestPositive = kWorst;
      for (int k = 0; k < m; ++k) {
        const double v = values[k] - centre;
        if (v < 0.0)
          largestNegative = std::max(largestNegative, v);
        else
          smallestPositive = std::min(smallestPositive, v);
      }
      result = largestNegative - smallestPositive;
      break;
    }
    case 103: {  // phase steps on the constellation's grid
      const bool gaussian = (state.flags & MOD_GMSK) != 0;
      const double grid = kTwoPi / row.states * ((state.flags & MOD_ROTATING) != 0 ? 2.0 : 1.0);
      double* const rows[1] = {values};
      result = PhaseStepSpreads<1>(state, rows, count, grid, gaussian)[0];
      break;
    }
    default: {  // 104: the envelope at the symbols against its peak
      double sum = 0.0;
      for (int k = 0; k < count; ++k) sum += values[k];
      result = count > 0 ? state.peakAmplitude - sum / count : kWorst;
      break;
    }
  }
  return result;
}

double GPDemodEngine::SearchTiming(DemodState& state, TimingSearch& search, int sd, int c, int w) {
  int n = search.steps;
  if (n < 1) return 0.0;
  if (w + n > kMostTimingCandidates) n = kMostTimingCandidates - w;
  const double sps = state.samplesPerSymbol;
  double first = search.centre - search.span / 2.0;
  if (first < 0.0) first += sps;
  const double step = search.span / n;
  double s = first;
  if (w >= 2) {
    s = first - (w / 2) * step;
    if (s < 0.0) s += sps;
    n += w;
  }
  // All instants first, then their criteria, sampled in groups of
  // candidates (about kBatchValues symbol values per group).
  constexpr long long kBatchValues = 131072;
  const int width = std::max(c, 1);
  const int group = static_cast<int>(std::clamp<long long>(kBatchValues / width, 1, n + 1));
  double* values = m_arena.AllocateDoubles(2LL * (n + 1) + 2LL * group * width);
  int* counts = static_cast<int*>(m_arena.Allocate(2LL * group * static_cast<long long>(sizeof(int))));
  if (values == nullptr || counts == nullptr) {
    if (values != nullptr) m_arena.Release(1);
    m_searchFailed = true;
    return kWorst;
  }
  double* instants = values + n + 1;
  double* rows = instants + n + 1;
  double* laterRows = rows + static_cast<long long>(group) * width;
  for (int k = 0; k <= n; ++k) {
    instants[k] = s;
    s += step;
    if (s >= sps) s -= sps;
  }
  for (int from = 0; from <= n; from += group) {
    const int size = std::min(group, n + 1 - from);
    SampleTimingCandidates(sd, state, instants + from, size, c, rows, laterRows, counts, counts + group);
    // Phase-step spreads (103) and plain amplitude variances (101) of two
    // candidates with as many symbols go side by side.
    const bool pairs = sd == 103 || (sd == 101 && (state.flags & MOD_QAM) == 0);
    for (int j = 0; j < size; ++j) {
      double* row = rows + static_cast<long long>(j) * width;
      if (pairs && j + 1 < size && counts[j + 1] == counts[j] && (sd == 103 || counts[j] > 0)) {
        double* next = row + width;
        double both[2];
        if (sd == 103) {
          double* const pair[2] = {row, next};
          const double grid = kTwoPi / state.modulation->states * ((state.flags & MOD_ROTATING) != 0 ? 2.0 : 1.0);
          const std::array<double, 2> spreads =
              PhaseStepSpreads<2>(state, pair, counts[j], grid, (state.flags & MOD_GMSK) != 0);
          both[0] = spreads[0];
          both[1] = spreads[1];
        } else {
          const DoublePair variances =
              VarianceOf<DoublePair>([row, next](int k) { return DoublePair{row[k], next[k]}; }, counts[j]);
          both[0] = variances[0];
          both[1] = variances[1];
        }
        values[from + j] = both[0];
        values[from + j + 1] = both[1];
        CheckAbort();
        CheckAbort();
        ++j;
        continue;
      }
      values[from + j] = TimingCriterionOfSamples(sd, state, row, counts[j], laterRows + static_cast<long long>(j) * width,
                                                  counts[group + j]);
      CheckAbort();
    }
  }
  if (w > 1) {
    // Each candidate's value is the sum of the w around it.
    for (int k = 0; k <= n - w; ++k) {
      double sum = 0.0;
      for (int j = 0; j < w; ++j) sum += values[k + j];
      values[k] = sum;
    }
    n -= w;
  }
  const int best = static_cast<int>(std::min_element(values, values + n + 1) - values);
  const double value = values[best];
  m_arena.Release(2);
  search.centre = first + best * step;
  search.step = step;
  return value;
}

bool GPDemodEngine::HasPhaseSteps(DemodState& state, double t, int c) {
  double* steps = m_arena.AllocateDoubles(std::max(c + 1, 1));
  if (steps == nullptr) return true;
  const int n = PhaseStepsAtSymbols(state, t, steps, c);
  bool transitions = true;
  if (n > 0) {
    const auto [low, high] = std::minmax_element(steps, steps + n);
    const int order = state.modulation->states;
    const double least = (state.flags & MOD_ROTATING) != 0 ? kTwoPi / order : kPi / order;
    transitions = *high - *low >= least;
  }
  m_arena.Release(1);
  return transitions;
}

int GPDemodEngine::SearchTimingAndCarrier(DemodState& state, int symbols, int pass) {
  m_searchFailed = false;
  const int flags = state.flags;
  const ModulationTableRow& row = *state.modulation;
  const double sps = state.samplesPerSymbol;
  int sd = 103;
  if ((flags & (MOD_PSK | MOD_QAM)) != 0)
    sd = 101;
  else if ((flags & MOD_FSK) != 0)
    sd = 102;
  else if ((flags & MOD_ASK) != 0)
    sd = 100;
  TimingSearch search{sps / 2.0, sps, pass == 0 ? 32 : 128, 0.0};
  SearchTiming(state, search, sd, symbols, 5);
  if (m_searchFailed) return -1;

  if ((flags & MOD_QAM) != 0 || ((flags & MOD_PSK) != 0 && row.states == 2))
    sd = 101;
  else if ((flags & (MOD_FSK | MOD_ASK)) == 0)
    sd = 103;
  if ((flags & MOD_PSK) != 0 && !HasPhaseSteps(state, search.centre, symbols)) {
    // No transitions (a preamble): the envelope gives the timing.
    sd = 104;
    search.span = 32.0 * search.step;
    search.steps = 128;
  } else {
    search.span = 4.0 * search.step;
    search.steps = 32;
  }
  SearchTiming(state, search, sd, symbols, 3);
  search.span = 4.0 * search.step;
  search.steps = 32;
  SearchTiming(state, search, sd, symbols, 0);
  if (m_searchFailed) return -1;
  state.timing = search.centre;

  if ((flags & MOD_ASK) != 0) return 0;
  if ((flags & MOD_FSK) != 0) {
    const double lag = pass == 1 ? 1.0 : sps;
    state.frequency = m_maximumFrequencyError > 0.0 ? EstimateFskFrequency(state, state.timing, lag, symbols) : 0.0;
    return 0;
  }
  state.frequency = m_maximumFrequencyError > 0.0 ? SearchCarrier(state, symbols) : 0.0;
  if (m_searchFailed) return -1;
  if (pass == 1)
    state.phase = (flags & MOD_QAM) != 0 ? EstimateQamPhaseOffset(state, symbols) : EstimatePhaseOffset(state, symbols);
  return 0;
}

double GPDemodEngine::SearchCarrier(DemodState& state, int symbols) {
  const ModulationTableRow& row = *state.modulation;
  double h = kTwoPi / row.states;
  CarrierSearch search;
  int ed = 2;
  double next = 0.0;
  if ((state.flags & MOD_QAM) != 0) {
    // Over the largest drift the maximum frequency error allows.
    const double drift = std::min(m_maximumFrequencyError * state.symbolPeriod * kTwoPi, kPi / 4.0) * symbols;
    const double unit = h / 8.0;
    const bool fine = unit <= drift;
    search = {0.0, drift, fine ? static_cast<int>(drift / unit) : 1};
    ed = 0;
    SearchFrequency(state, search, state.timing, ed, symbols);
    next = 2.0 * (fine ? unit : drift);
  } else {
    double start = 0.0;
    if ((state.flags & MOD_GMSK) != 0) {
      start = CoarseGmskFrequency(state, state.timing, symbols);
      ed = 1;
    } else {
      start = CoarsePskFrequency(state, state.timing, symbols);
      if ((state.flags & MOD_ROTATING) == 0) h /= 2.0;
    }
    const int t = std::clamp(symbols / 20, 1, 100);
    search = {start, t * h, 4 * t};
    SearchFrequency(state, search, state.timing, ed, symbols);
    next = h / 2.0;
  }
  search.span = next;
  search.steps = static_cast<int>(next / row.phaseStep);
  SearchFrequency(state, search, state.timing, ed, symbols);
  search.span = 2.0 * row.phaseStep;
  search.steps = 32;
  SearchFrequency(state, search, state.timing, ed, symbols);
  return search.frequency;
}

}  // namespace Sorrel
