// Unlike the engine's TimingSearch.cpp: the same smoothed search over candidate instants on the spline tracks, but with qvfsp's own metrics (FSK flatness and levels, ASK transitions, clusters of the doubles).
// The symbol samplers, the timing metrics and the coarse-to-fine timing
// search.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "demod_estimation.h"
#include "demod_frame.h"
#include "element_loops.h"
#include "fsp/iq_routines.h"

namespace fsp {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kMostPositions = 520;  // evaluations of one timing search, smoothing included

// Samples a spline of the work arrays (values from interpolated sample
// splineOrigin on) at P (t + k step), k from 0 up to the first instant past
// the burst or the spline.
int32_t SampleSpline(const FspDemodState& state, const double* y, const double* m, double t, double step,
                     double* out, int32_t maxCount, bool clampNegative) {
  const FspDemodWork& work = fspDemodWork();
  const int32_t P = std::max(state.interpolation, 1);
  const int64_t limit = static_cast<int64_t>(P) * (state.lastSample - state.firstSample);
  const auto past = [&](int32_t k) {
    const double x = fspSamplerInstant(P, t, step, k);
    return static_cast<int64_t>(x) >= limit || static_cast<int64_t>(x) + 1 >= work.splineCount;
  };
  int32_t count = 0;
  if (step > 0.0 && std::isfinite(step) && std::isfinite(t)) {
    // The instants never decrease with k (each operation rounds
    // monotonically), so neither does past(k): the first k past is found
    // by bisection, with the arithmetic of the samples themselves.
    int32_t hi = std::max(maxCount, 0);
    while (count < hi) {
      const int32_t mid = count + (hi - count) / 2;
      if (past(mid))
        hi = mid;
      else
        count = mid + 1;
    }
  } else {
    while (count < maxCount && !past(count)) ++count;
  }
  fspSampleSplineAt(y, m, P, t, step, count, clampNegative, out);
  return count;
}

// The unit angle of the phase-step metrics: 2 pi / M, doubled for rotated rows.
double StepUnit(const FspDemodState& state) {
  const double u = 2.0 * kPi / state.modulation->states;
  return (state.flags & kFspRotated) != 0 ? 2.0 * u : u;
}

double Mean(const double* values, int32_t n) {
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += values[k];
  return n > 0 ? sum / n : 0.0;
}

}  // namespace

int32_t fspSamplePhases(const FspDemodState& state, double t, double step, double* out, int32_t maxCount) {
  const FspDemodWork& work = fspDemodWork();
  return SampleSpline(state, work.phase + work.splineOrigin, work.phaseSpline, t, step, out, maxCount, false);
}

int32_t fspSampleMagnitudes(const FspDemodState& state, double t, double step, double* out, int32_t maxCount) {
  const FspDemodWork& work = fspDemodWork();
  return SampleSpline(state, work.magnitude + work.splineOrigin, work.magnitudeSpline, t, step, out, maxCount, true);
}

int32_t fspSampleSymbolPhases(const FspDemodState& state, double t, double* out, int32_t maxCount) {
  return fspSamplePhases(state, t, state.samplesPerSymbol, out, maxCount);
}

double fspMagnitudeClusterMetric(FspDemodState& state, double t, int32_t symbols) {
  FspArenaDoubles magnitudes(symbols);
  if (magnitudes.data == nullptr) return kFspNoMetric;
  const int32_t m = fspSampleMagnitudes(state, t, state.samplesPerSymbol, magnitudes.data, symbols);
  if ((state.flags & kFspQam) != 0) return fspCircularClusterMetric(magnitudes.data, m, state.peakAmplitude);
  return fspVariance(magnitudes.data, m);
}

double fspPhaseStepSpreadMetric(FspDemodState& state, double t, int32_t symbols) {
  FspArenaDoubles steps(symbols);
  if (steps.data == nullptr) return kFspNoMetric;
  const int32_t m = fspSampleSymbolPhases(state, t, steps.data, symbols);
  if (m < 3) return kFspNoMetric;
  const int32_t n = m - 1;
  for (int32_t k = 0; k < n; ++k) steps.data[k] = steps.data[k + 1] - steps.data[k];
  const double U = StepUnit(state);
  const bool gmsk = (state.flags & kFspGmsk) != 0;
  double centre = 0.0;
  if (gmsk) {
    FspArenaDoubles sorted(n);
    if (sorted.data == nullptr) return kFspNoMetric;
    std::copy(steps.data, steps.data + n, sorted.data);
    centre = fspPhaseStepCentre(sorted.data, n);
  }
  double* x = steps.data;
  fspStepResiduals(x, n, centre, U);
  if (!gmsk) {
    // The residuals centred on their circular mode, half a unit in.
    fspShiftResiduals(x, n, -(fspCircularMode(x, n, U) - U / 2.0), U);
  }
  return fspVariance(x, n);
}

double fspPeakMinusMeanMetric(FspDemodState& state, double t, int32_t symbols) {
  FspArenaDoubles magnitudes(symbols);
  if (magnitudes.data == nullptr) return kFspNoMetric;
  const int32_t m = fspSampleMagnitudes(state, t, state.samplesPerSymbol, magnitudes.data, symbols);
  if (m < 1) return kFspNoMetric;
  return state.peakAmplitude - Mean(magnitudes.data, m);
}

double fspFskFlatnessMetric(FspDemodState& state, double t, int32_t symbols) {
  const double sps = state.samplesPerSymbol;
  const double delta = std::max(0.1 * sps, 0.5);
  double t0 = t - delta;
  int32_t most = symbols;
  if (t < delta) {
    t0 = t + sps - delta;
    --most;
  }
  if (most < 2) return kFspNoMetric;
  // F_j: the phase step over one sample at t0 + j delta, at every symbol.
  FspArenaDoubles a(most), b(most), frequency0(most), frequency1(most), frequency2(most);
  double* F[3] = {frequency0.data, frequency1.data, frequency2.data};
  if (a.data == nullptr || b.data == nullptr || F[0] == nullptr || F[1] == nullptr || F[2] == nullptr)
    return kFspNoMetric;
  int32_t count = most;
  for (int32_t j = 0; j < 3; ++j) {
    const double at = t0 + j * delta;
    count = std::min({count, fspSamplePhases(state, at + 1.0, sps, a.data, most),
                      fspSamplePhases(state, at, sps, b.data, most)});
    for (int32_t k = 0; k < count; ++k) F[j][k] = a.data[k] - b.data[k];
  }
  if (count <= 1) return kFspNoMetric;
  double across = 0.0, along = 0.0;
  for (int32_t k = 0; k < count; ++k)
    across += (F[1][k] - F[0][k]) * (F[1][k] - F[0][k]) + (F[1][k] - F[2][k]) * (F[1][k] - F[2][k]);
  for (int32_t k = 0; k + 1 < count; ++k) along += (F[1][k + 1] - F[1][k]) * (F[1][k + 1] - F[1][k]);
  return (across / count) / ((1e-10 + along) / (count - 1));
}

double fspFskLevelsMetric(FspDemodState& state, double t, int32_t symbols) {
  FspArenaDoubles after(symbols), at(symbols);
  if (after.data == nullptr || at.data == nullptr) return kFspNoMetric;
  const double sps = state.samplesPerSymbol;
  const int32_t count = std::min(fspSamplePhases(state, t + 1.0, sps, after.data, symbols),
                                 fspSamplePhases(state, t, sps, at.data, symbols));
  if (count < 2) return kFspNoMetric;
  for (int32_t k = 0; k < count; ++k) after.data[k] -= at.data[k];
  return fspLevelHistogramMetric(after.data, count, state.modulation->states, count);
}

double fspAskTransitionMetric(FspDemodState& state, double t, int32_t symbols) {
  FspArenaDoubles magnitudes(symbols);
  if (magnitudes.data == nullptr) return kFspNoMetric;
  const double sps = state.samplesPerSymbol;
  const int32_t count = fspSampleMagnitudes(state, t + sps / 2.0, sps, magnitudes.data, symbols);
  if (count < 2) return kFspNoMetric;
  double sum = 0.0;
  for (int32_t k = 0; k + 1 < count; ++k) {
    const double step = magnitudes.data[k + 1] - magnitudes.data[k];
    sum += step * step;
  }
  return sum / (count - 1);
}

bool fspSteadyPhase(FspDemodState& state, double t, int32_t symbols) {
  FspArenaDoubles phases(symbols);
  if (phases.data == nullptr) return false;
  const int32_t m = fspSampleSymbolPhases(state, t, phases.data, symbols);
  if (m < 2) return false;
  double lo = phases.data[1] - phases.data[0], hi = lo;
  for (int32_t k = 1; k + 1 < m; ++k) {
    const double d = phases.data[k + 1] - phases.data[k];
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  const double u = 2.0 * kPi / state.modulation->states;
  const double U = (state.flags & kFspRotated) != 0 ? u : u / 2.0;
  return hi - lo < U;
}

double fspTimingSearch(FspDemodState& state, FspSearchWindow& window, FspTimingMetric metric, int32_t symbols,
                       int32_t K) {
  int32_t N = window.count;
  if (N <= 0) return 0.0;
  if (N + K > kMostPositions) N = kMostPositions - K;
  const double sps = state.samplesPerSymbol;
  double start = window.centre - window.width / 2.0;
  if (start < 0.0) start += sps;
  const double step = window.width / N;

  // Evaluations at every position, wrapped into one symbol.
  const bool smoothed = K > 1;
  const int32_t evaluations = smoothed ? N + K + 1 : N + 1;
  double position = smoothed ? start - (K >> 1) * step : start;
  if (position < 0.0) position += sps;
  double metrics[kMostPositions + 2];
  for (int32_t e = 0; e < evaluations; ++e) {
    metrics[e] = metric(state, position, symbols);
    fspCheckInterrupt();
    position += step;
    if (position >= sps) position -= sps;
  }

  int32_t best = 0;
  double smallest = 0.0;
  for (int32_t i = 0; i <= N; ++i) {
    double value = metrics[i];
    if (smoothed) {
      value = 0.0;
      for (int32_t k = 0; k < K; ++k) value += metrics[i + k];
    }
    if (i == 0 || value < smallest) {
      smallest = value;
      best = i;
    }
  }
  window.width = step;
  window.centre = start + best * step;
  return smallest;
}

}  // namespace fsp
