// Unlike qvfsp's carrier_search.cpp: PSK and QAM criteria are cluster spreads of phases quantised to 2^-18 steps, the coarse PSK grid measures steps against multiples of 2 pi / M (qvfsp rounds them on a grid of pi / M), 128QAM keeps one amplitude ring (qvfsp: 15).
// Carrier frequency estimation: the coarse spectral pre-search of the input
// block, the coarse PSK, GMSK and FSK estimators, and the search that
// minimises a carrier criterion over candidate frequencies.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "DemodConstants.h"
#include "GPDemodEngine.h"
#include "PhaseReduction.h"
#include "fsp/amplitude_rings.h"
#include "fsp/coarse_carrier.h"
#include "fsp/demod_measures.h"
#include "fsp/gmsk_step_grid.h"
#include "fsp/symmetric_search.h"
#include "conditioning/fft_radix2.h"

using fsp::fspFftSlotInPlace;

namespace Sorrel {

namespace {

constexpr double kWorst = 1e30;
constexpr int kCoarseCandidates = 63;
constexpr int kMostAllowedSteps = 129;  // j = 0 .. order / 2 for orders up to 256

// Two doubles, element by element (GCC/Clang vectors).
typedef double CostPair __attribute__((vector_size(16)));
constexpr long long kNoSign = 0x7fffffffffffffffLL;

}  // namespace

double GPDemodEngine::EstimateCoarseFrequency(DemodState& state, const double* i, const double* q, int n) {
  if (!(m_maximumFrequencyError > 0.0) || (state.flags & (MOD_PSK | MOD_GMSK)) == 0) return 0.0;
  const int size = fsp::fspCoarseSpectrumSize(n);
  if (size == 0) return 0.0;
  double* re = m_arena.AllocateDoubles(2LL * size);
  if (re == nullptr) return 0.0;
  const double frequency = fsp::fspCoarseCarrierFrequency(i, q, size, state.samplesPerSymbol,
                                                          fsp::CoarseBandSlide::AllTheWayRound, re, re + size,
                                                          fspFftSlotInPlace);
  m_arena.Release(1);
  return frequency;
}

int GPDemodEngine::ClusterByAmplitude(DemodState& state, double t, int* ringOf, int c) {
  double* amplitudes = m_arena.AllocateDoubles(std::max(c, 1));
  if (amplitudes == nullptr) return 0;
  const int n = SampleAmplitudeAtSymbols(state, t, amplitudes, c);
  // 128QAM (six levels a side) keeps one ring here.
  const int rings = fsp::fspClassifyAmplitudeRings(
      amplitudes, n, fsp::fspAmplitudeRingCount(state.modulation->levelsPerAxis, c, 1), ringOf);
  m_arena.Release(1);
  return rings;
}

double GPDemodEngine::EvaluateCarrierCriterion(int ed, DemodState& state, const double* phases,
                                               const int* ringOf, int rings, int c, double frequency) {
  if (ed < 0 || ed > 2) {
    WriteError("ERROR, wrong ed_type");
    m_searchFailed = true;
    return kWorst;
  }
  if (ed == 2) {  // phase clusters on the constellation's grid
    const double spread = PhaseGridSpread(state, phases, c, frequency, 1);
    if (spread < 0.0) m_searchFailed = true;
    return spread < 0.0 ? kWorst : spread;
  }
  // The reduced phases go straight into whole steps of the cluster spread.
  auto* g = static_cast<long long*>(m_arena.Allocate(2LL * std::max(c, 1) * static_cast<long long>(sizeof(long long))));
  if (g == nullptr) {
    m_searchFailed = true;
    return kWorst;
  }
  long long* members = g + std::max(c, 1);
  double result = kWorst;
  long long lowest = 0, highest = 0;
  auto store = [&](long long* to, int k, long long v) {
    to[k] = v;
    lowest = k == 0 ? v : std::min(lowest, v);
    highest = k == 0 ? v : std::max(highest, v);
  };
  if (ed == 0) {  // phase clusters per amplitude ring
    const double inverse = 1.0 / (kPi / 2.0);
    for (int k = 0; k < c; ++k) g[k] = SpreadStep(ReducedPhase(phases[k] - k * frequency, kPi / 2.0, inverse));
    double weighted = 0.0, weights = 0.0;
    for (int ring = 0; ring < rings; ++ring) {
      int m = 0;
      for (int k = 0; k < c; ++k)
        if (ringOf[k] == ring) store(members, m++, g[k]);
      if (m == 0) continue;
      const double weight = static_cast<double>(m) * (2 * ring + 1);
      weighted += SpreadOfSteps(members, m, lowest, highest, kPi / 2.0) * weight;
      weights += weight;
    }
    result = weights > 0.0 ? weighted / weights : kWorst;
  } else if (c >= 3) {  // the MSK trellis: ±pi/2 per symbol
    double sums[4] = {}, squares[4] = {}, counts[4] = {};
    double ideal = 0.0, measured = 0.0;
    for (int k = 0; k + 2 < c; ++k) {
      const double d = phases[k + 1] - phases[k] - frequency;
      const double dNext = phases[k + 2] - phases[k + 1] - frequency;
      ideal += d >= 0.0 ? kPi / 2.0 : -kPi / 2.0;
      measured += d;
      const double residual = ideal - measured;
      const int cls = (d >= 0.0 ? 2 : 0) + (dNext >= 0.0 ? 1 : 0);
      sums[cls] += residual;
      squares[cls] += residual * residual;
      counts[cls] += 1.0;
    }
    double total = 0.0;
    for (int cls = 0; cls < 4; ++cls) {
      if (counts[cls] <= 1.0) continue;
      const double mean = sums[cls] / counts[cls];
      total += (squares[cls] / counts[cls] - mean * mean) * counts[cls];
    }
    result = total / (c - 2);
  }
  m_arena.Release(1);
  return result;
}

double GPDemodEngine::PhaseGridSpread(const DemodState& state, const double* phases, int c, double frequency,
                                      int stride) {
  const int count = c > 0 ? (c - 1) / stride + 1 : 0;
  if (count <= 0) return 0.0;
  auto* steps = static_cast<long long*>(m_arena.Allocate(static_cast<long long>(count) * sizeof(long long)));
  if (steps == nullptr) return -1.0;
  const double step = kTwoPi / state.modulation->states;
  const bool rotating = (state.flags & MOD_ROTATING) != 0;
  // Rotating rows: odd symbols turned by one step, period two steps; other
  // rows: the values centred on 0.
  const double period = rotating ? 2.0 * step : step, inverse = 1.0 / period;
  const double after = rotating ? 0.0 : step / 2.0;  // taken off the reduced value
  // The smallest and largest whole step, kept as doubles (every whole
  // number SpreadStep gives is one exactly).
  __m128d low = _mm_set1_pd(std::numeric_limits<double>::infinity());
  __m128d high = _mm_set1_pd(-std::numeric_limits<double>::infinity());
  auto keep = [&](int j, long long v) {
    steps[j] = v;
    low = _mm_min_sd(low, _mm_set_sd(static_cast<double>(v)));
    high = _mm_max_sd(high, _mm_set_sd(static_cast<double>(v)));
  };
  // Reductions two at a time: symbols k (even, as j is) and k + stride, so
  // the turn added is the same pair on every step. Where both take the
  // lane reduction, their whole steps by truncation to 32 bits, which is
  // SpreadStep's truncation: a reduced value there lies in [0, period), so
  // less `after` it is below 3 pi in size and the scaled value far below
  // 2^31. A pair outside the lane reduction takes the single forms.
  const double turnSecond = rotating ? (stride % 2 != 0 ? step : 0.0) : step / 2.0;
  const __m128d turn = _mm_set_pd(turnSecond, rotating ? 0.0 : step / 2.0);
  const __m128d vFrequency = _mm_set1_pd(frequency), vAfter = _mm_set1_pd(after);
  const __m128d vScale = _mm_set1_pd(kSpreadScale);
  const __m128d advance = _mm_set1_pd(2.0 * stride);
  __m128d index = _mm_set_pd(stride, 0.0);
  int j = 0, k = 0;
#pragma GCC unroll 2
  for (; j + 1 < count; j += 2, k += 2 * stride, index = _mm_add_pd(index, advance)) {
    const __m128d phase = _mm_set_pd(phases[k + stride], phases[k]);
    const __m128d turned = _mm_add_pd(_mm_sub_pd(phase, _mm_mul_pd(index, vFrequency)), turn);
    PhasePair reduced;
    if (!ReducedPhaseInLanes(turned, period, inverse, &reduced)) [[unlikely]] {
      keep(j, SpreadStep(ReducedPhase(turned[0], period, inverse) - after));
      keep(j + 1, SpreadStep(ReducedPhase(turned[1], period, inverse) - after));
      continue;
    }
    const __m128d scaled = _mm_mul_pd(_mm_sub_pd(reduced, vAfter), vScale);
    // Both whole steps sign-extended to 64 bits (each lane's sign word
    // beside it) and stored together.
    const __m128i whole = _mm_cvttpd_epi32(scaled);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(steps + j), _mm_unpacklo_epi32(whole, _mm_srai_epi32(whole, 31)));
    const __m128d exact = _mm_cvtepi32_pd(whole);
    low = _mm_min_pd(low, exact);
    high = _mm_max_pd(high, exact);
  }
  for (; j < count; ++j, k += stride) {
    const double turned = phases[k] - k * frequency + (rotating ? (k % 2 != 0 ? step : 0.0) : step / 2.0);
    keep(j, SpreadStep(ReducedPhase(turned, period, inverse) - after));
  }
  const long long lowest =
      static_cast<long long>(std::min(_mm_cvtsd_f64(low), _mm_cvtsd_f64(_mm_unpackhi_pd(low, low))));
  const long long highest =
      static_cast<long long>(std::max(_mm_cvtsd_f64(high), _mm_cvtsd_f64(_mm_unpackhi_pd(high, high))));
  const double spread = SpreadOfSteps(steps, count, lowest, highest, period);
  m_arena.Release(1);
  return spread;
}

double GPDemodEngine::SearchFrequency(DemodState& state, CarrierSearch& search, double t, int ed, int c) {
  if (t < 0.0) t += state.samplesPerSymbol;
  void* block = m_arena.Allocate(static_cast<long long>(std::max(c, 1)) * (sizeof(double) + sizeof(int) * 2));
  if (block == nullptr) {
    m_searchFailed = true;
    return kWorst;
  }
  double* phases = static_cast<double*>(block);
  int* ringOf = reinterpret_cast<int*>(phases + std::max(c, 1));
  const int n = SamplePhaseAtSymbols(state, t, phases, c);
  const int rings = (state.flags & MOD_QAM) != 0 ? ClusterByAmplitude(state, t, ringOf, n) : 1;
  if ((state.flags & MOD_QAM) == 0) std::fill(ringOf, ringOf + n, 0);
  const int half = std::max(search.steps / 2, 1);
  const double step = n > 1 ? search.span / half / (n - 1) : 0.0;
  // Criterion 2 is the circular cluster metric of the phases (in steps):
  // candidates that its subsets rule out need no full sort. Every 16th
  // value before every 8th rules out the far candidates of a noisy record
  // at half the cost; after these every second value is tried: it rules out
  // most of the candidates the others leave, at half the cost of the full
  // metric. Each subset is tried as the schedule finds it worth it (every
  // second value, at half the cost, needs better odds).
  fsp::FspPruningSchedule schedule{{0.5, 8}, {0.5, 8}, {0.5, 8}, {0.7, 2}};
  auto surelyWorse = [&](double f, double best) {
    if (ed != 2) return false;
    const auto spreadOfEvery = [&](int stride) { return PhaseGridSpread(state, phases, n, f, stride); };
    return fsp::fspClusterMetricSurelyAbove(n, best, spreadOfEvery, {256, 16, 8, 2}, &schedule);
  };
  auto criterion = [&](double f) {
    const double value = EvaluateCarrierCriterion(ed, state, phases, ringOf, rings, n, f);
    schedule.Evaluated(value);
    return value;
  };
  const fsp::SymmetricSearchResult found = fsp::fspSymmetricSearch(
      search.frequency, half, step, criterion, surelyWorse, [&] { return !m_searchFailed; }, [&] { CheckAbort(); });
  m_arena.Release(1);
  search.frequency = found.position;
  return found.best;
}

double GPDemodEngine::CoarsePskFrequency(DemodState& state, double t, int c) {
  double* steps = m_arena.AllocateDoubles(std::max(c + 1, 1));
  if (steps == nullptr) return 0.0;
  const int n = PhaseStepsAtSymbols(state, t, steps, c);
  const int order = state.modulation->states;
  const bool rotating = (state.flags & MOD_ROTATING) != 0;
  const double d = kTwoPi / order;
  const double grid = rotating ? 2.0 * d : d;
  const double halfGrid = grid / 2.0;
  const double scale = rotating ? kTwoPi / order : kPi / order;
  // Distance of a step to the nearest allowed step: multiples of d (odd
  // multiples for rotating rows), at most order / 2 of them either way.
  // The distances come as magnitudes (x >= 0), which a negative multiple
  // never lies nearer to than its positive twin: only j >= 0 is tried.
  const int most = rotating ? order / 2 - 1 : order / 2;
  double allowed[kMostAllowedSteps];
  int allowedCount = 0;
  for (int j = rotating ? 1 : 0; j <= most && allowedCount < kMostAllowedSteps; j += rotating ? 2 : 1)
    allowed[allowedCount++] = j * d;
  double f = 0.0, width = halfGrid;
  // Candidates in fours: four independent running sums over the steps (each
  // in step order, as one candidate alone would add them) instead of one
  // long chain of additions.
  for (int round = 0; round < 3; ++round) {
    const double centre = f;
    double bestCost = kWorst;
    for (int first = 0; first < kCoarseCandidates; first += 4) {
      double candidate[4];
      for (int lane = 0; lane < 4; ++lane) candidate[lane] = centre - width + (first + lane) * width / 32.0;
      double factor[4];
      for (int lane = 0; lane < 4; ++lane) factor[lane] = 1.0 + 0.1 * std::fabs(candidate[lane]) / scale;
      // Two pairs of candidates (each element as the candidate alone).
      const CostPair low = {candidate[0], candidate[1]}, high = {candidate[2], candidate[3]};
      CostPair lowCost{}, highCost{};
      auto magnitude = [](CostPair v) {  // std::fabs of each element: the sign bit cleared
        typedef long long Bits __attribute__((vector_size(16)));
        return reinterpret_cast<CostPair>(reinterpret_cast<Bits>(v) & Bits{kNoSign, kNoSign});
      };
      // The sums only grow (so do their rounded values), and so does their
      // product with a factor: once all four partial costs reach the best
      // cost so far, none of the candidates can win and the rest of the
      // steps is passed over.
      constexpr int kStretch = 256;
      for (int from = 0; from < n; from += kStretch) {
        const int to = std::min(n, from + kStretch);
        for (int j = from; j < to; ++j) {
          const CostPair xLow = magnitude(steps[j] - low), xHigh = magnitude(steps[j] - high);
          CostPair eLow = {kWorst, kWorst}, eHigh = {kWorst, kWorst};
          for (int a = 0; a < allowedCount; ++a) {
            const CostPair dLow = magnitude(xLow - allowed[a]), dHigh = magnitude(xHigh - allowed[a]);
            eLow = dLow < eLow ? dLow : eLow;
            eHigh = dHigh < eHigh ? dHigh : eHigh;
          }
          lowCost += eLow * eLow;
          highCost += eHigh * eHigh;
        }
        if (lowCost[0] * factor[0] >= bestCost && lowCost[1] * factor[1] >= bestCost &&
            highCost[0] * factor[2] >= bestCost && highCost[1] * factor[3] >= bestCost)
          break;
      }
      double cost[4] = {lowCost[0], lowCost[1], highCost[0], highCost[1]};
      for (int lane = 0; lane < 4 && first + lane < kCoarseCandidates; ++lane) {
        cost[lane] *= factor[lane];
        if (cost[lane] < bestCost) {
          bestCost = cost[lane];
          f = candidate[lane];
        }
      }
    }
    width /= 32.0;
  }
  if (rotating) f += halfGrid;
  if (n > 0) {
    double residual = 0.0;
    for (int j = 0; j < n; ++j) residual += ReducedPhase(steps[j] - f + halfGrid, grid) - halfGrid;
    f += residual / n;
  }
  if (rotating) f += f >= 0.0 ? -halfGrid : halfGrid;
  m_arena.Release(1);
  return f;
}

double GPDemodEngine::CoarseGmskFrequency(DemodState& state, double t, int c) {
  double* steps = m_arena.AllocateDoubles(std::max(c + 1, 1));
  if (steps == nullptr) return 0.0;
  const int n = PhaseStepsAtSymbols(state, t, steps, c);
  const double f = fsp::fspGmskStepGridFrequency(steps, n, EstimateDriftFromPhase(state, steps, n), [] {});
  m_arena.Release(1);
  return f;
}

double GPDemodEngine::EstimateFskFrequency(DemodState& state, double t, double lag, int c) {
  double* x = m_arena.AllocateDoubles(2LL * std::max(c, 1));
  if (x == nullptr) return 0.0;
  double* later = x + std::max(c, 1);
  auto differences = [&](double at) {
    const int n = SamplePhaseAtSymbols(state, at, x, c);
    const int m = std::min(n, SamplePhaseAtSymbols(state, at + lag, later, c));
    for (int k = 0; k < m; ++k) x[k] = later[k] - x[k];
    return m;
  };
  int n = differences(t);
  if (n <= 0) {
    m_arena.Release(1);
    return 0.0;
  }
  const auto [low, high] = std::minmax_element(x, x + n);
  const double z = (*low + *high) / 2.0;
  for (int k = 0; k < n; ++k) x[k] -= z;
  // Classes by sign and by how many neighbours have the other sign.
  double sums[2][3] = {}, counts[2][3] = {};
  for (int k = 1; k + 1 < n; ++k) {
    const int side = x[k] >= 0.0 ? 0 : 1;
    const int others = ((x[k - 1] >= 0.0 ? 0 : 1) != side) + ((x[k + 1] >= 0.0 ? 0 : 1) != side);
    sums[side][others] += x[k];
    counts[side][others] += 1.0;
  }
  double y = 0.0;
  bool found = false;
  for (int cls = 0; cls < 3 && !found; ++cls) {
    if (counts[0][cls] > 1.0 && counts[1][cls] > 1.0) {
      y = (sums[0][cls] / counts[0][cls] + sums[1][cls] / counts[1][cls]) / 2.0;
      found = true;
    }
  }
  if (!found) {
    // Half a symbol later the frequencies lie between the groups.
    const int m = differences(t + state.samplesPerSymbol / 2.0);
    if (m > 0) {
      const auto [lo, hi] = std::minmax_element(x, x + m);
      const double quarter = (*hi - *lo) / 4.0, from = *lo + quarter, to = *hi - quarter;
      double sum = 0.0;
      int inside = 0;
      for (int k = 0; k < m; ++k) {
        if (x[k] > from && x[k] < to) {
          sum += x[k];
          ++inside;
        }
      }
      y = (inside > 0 ? sum / inside : (from + to) / 2.0) - z;
    }
  }
  const double members = counts[0][0] + counts[1][0];
  state.deviation = members >= 2.0 ? ((sums[0][0] - y * counts[0][0]) - (sums[1][0] - y * counts[1][0])) /
                                         members / (lag * state.samplingInterval * kTwoPi)
                                   : 0.0;
  m_arena.Release(1);
  return (y + z) * state.samplesPerSymbol / lag;
}

}  // namespace Sorrel
