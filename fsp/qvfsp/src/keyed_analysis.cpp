// Unlike the engine's LevelAndFrequencyPaths.cpp: FSK of 2 to 16 levels, ASK levels refined on a dense sampling of the envelope (the engine: two levels at the symbol instants).
// The FSK and ASK analyses that end an analysis of those rows: FSK on the
// instantaneous frequency (symbols, decisions, reference, the record turned
// into its frequency), ASK on the envelope (levels refined on a dense
// sampling, the record turned into its magnitude).

#include <algorithm>
#include <cmath>
#include <numbers>

#include "demod_estimation.h"
#include "demod_handover.h"
#include "conditioning/filter_layer.h"
#include "fsp/iq_routines.h"

namespace fsp {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kLevelSharpness = 0.8325546111576978 * 2.3570226039551585;
constexpr int32_t kFewestNearLevel = 10;

// The reference filter's spread copy while in scope.
struct SpreadReference {
  SpreadReference() { fspUseSpreadReference(1); }
  ~SpreadReference() { fspUseSpreadReference(0); }
};

// The instantaneous frequency at samples s0 .. s0 + count - 1 of the current
// signal, radians per sample (the last sample repeats the step before it).
void SampleStepFrequencies(const FspDemodState& state, int32_t s0, int32_t count, int32_t n, double* out) {
  const FspDemodWork& work = fspDemodWork();
  const int32_t P = std::max(state.interpolation, 1);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t at = std::min(s0 + k, n - 2);
    out[k] = at >= 0 ? work.phase[P * (at + 1)] - work.phase[P * at] : 0.0;
  }
}

// The refinement's score of position p: Gaussian weights of the values
// within d of it.
double LevelScore(const double* x, int32_t n, double p, double d, double w) {
  double score = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double distance = std::abs(x[k] - p);
    if (distance >= d) continue;
    const double z = distance / w * kLevelSharpness;
    score += std::exp(-z * z);
  }
  return score;
}

}  // namespace

double fspRefineLevel(const double* values, double level, double halfWidth, int32_t n) {
  const double d = halfWidth;
  int32_t near = 0;
  for (int32_t k = 0; k < n; ++k)
    if (values[k] > level - d && values[k] < level + d) ++near;
  if (near < kFewestNearLevel) return level;
  const double w = 8.0 * d / std::min(near, 256);
  double v = level;
  for (const double sigma : {d / 256.0, d / 65536.0}) {
    double best = 0.0, bestPosition = v;
    bool any = false;
    for (int32_t i = 0; i < 511; ++i) {
      const double p = v - 255.0 * sigma + i * sigma;
      if (p < 0.0) continue;
      const double score = LevelScore(values, n, p, d, w);
      if (!any || score > best) {
        best = score;
        bestPosition = p;
        any = true;
      }
    }
    v = bestPosition;
  }
  return v;
}

int32_t fspAnalyzeFsk(FspDemodState& state, double* i, double* q, double* referenceI, double* referenceQ,
                      int32_t n) {
  const double sps = state.samplesPerSymbol;
  const int32_t m = std::clamp(state.symbolCount, 0, kFspMaxSymbols);
  const int32_t M = state.modulation->states;
  const double toHz = 1.0 / (kTwoPi * state.samplingInterval);

  // The symbol instants' frequencies with up to two symbols either side
  // inside the burst, zeros beyond.
  const int32_t before = std::clamp(static_cast<int32_t>((state.symbolOffset - state.burstStart) / sps), -m, 2);
  const int32_t after = std::clamp(
      static_cast<int32_t>((state.burstEnd - (m * sps + state.symbolOffset) - 2.0) / sps), -m - before, 2);
  const int32_t total = m + 4;
  FspArenaDoubles frequencies(total), decided(total), phasesAt(total), phasesAfter(total), shaped(total);
  if (frequencies.data == nullptr || decided.data == nullptr || phasesAt.data == nullptr ||
      phasesAfter.data == nullptr || shaped.data == nullptr)
    return -1;
  double* F = frequencies.data;
  std::fill(F, F + total, 0.0);
  const int32_t wanted = m + before + after;
  const double t = state.symbolOffset - before * sps;
  const int32_t got = std::min(fspSamplePhases(state, t + 1.0, sps, phasesAfter.data, wanted),
                               fspSamplePhases(state, t, sps, phasesAt.data, wanted));
  for (int32_t k = 0; k < got; ++k) F[2 - before + k] = (phasesAfter.data[k] - phasesAt.data[k]) * toHz;

  for (int32_t k = 0; k < m; ++k) {
    state.measuredI[k] = F[k + 2];
    state.measuredQ[k] = 0.0;
  }
  if (!(state.symbolFrequency > 0.0)) {
    double largest = 0.0;
    for (int32_t k = 0; k < m; ++k) largest = std::max(largest, std::abs(F[k + 2]));
    state.symbolFrequency = largest;
  }

  // Decisions on the levels 2 symbol frequency / (M - 1) apart; none
  // without a symbol frequency.
  const double g = 2.0 * state.symbolFrequency / (M - 1);
  for (int32_t k = 0; k < total; ++k) {
    double v = 0.0;
    if (g > 0.0) {
      v = 2.0 * std::trunc(std::clamp(F[k] / g, -1e6, 1e6) + 100.0) - 199.0;
      v = std::clamp(v, -(M - 1.0), M - 1.0);
    }
    decided.data[k] = v * g / 2.0;
  }

  const int32_t s0 = std::clamp(static_cast<int32_t>(state.symbolOffset), 0, n);
  const int32_t L = std::clamp(static_cast<int32_t>(m * sps + 1.0), 0, n - s0);
  {
    SpreadReference spread;
    if (referenceI != nullptr &&
        fspSymbolsToWaveform(decided.data, nullptr, 2.0 * sps, 1, total, referenceI + s0, nullptr, L) < 0)
      std::fill(referenceI + s0, referenceI + s0 + L, 0.0);
    if (referenceQ != nullptr) std::fill(referenceQ + s0, referenceQ + s0 + L, 0.0);
    const bool shapedOk = fspShapeSymbols(decided.data, nullptr, 1, total, shaped.data, nullptr) >= 0;
    for (int32_t k = 0; k < m; ++k) {
      state.referenceI[k] = shapedOk ? shaped.data[k + 2] : decided.data[k + 2];
      state.referenceQ[k] = 0.0;
    }
  }
  const double factor = scaleToMatchEnergy(state.measuredI, state.referenceI, 0.0, m);

  // The record from s0 on becomes its instantaneous frequency.
  FspArenaDoubles record(std::max(L, 1));
  if (record.data == nullptr) return -1;
  SampleStepFrequencies(state, s0, L, n, record.data);
  for (int32_t k = 0; k < L; ++k) {
    i[s0 + k] = record.data[k] * toHz;
    q[s0 + k] = 0.0;
    if (referenceI != nullptr) referenceI[s0 + k] *= factor;
  }
  return 0;
}

int32_t fspAnalyzeAsk(FspDemodState& state, double* i, double* q, int32_t n) {
  const double sps = state.samplesPerSymbol;
  const int32_t m = std::clamp(state.symbolCount, 0, kFspMaxSymbols);
  FspArenaDoubles symbols(std::max(n, 1)), dense(std::max<int64_t>(8LL * m, 1));
  if (symbols.data == nullptr || dense.data == nullptr) return -1;
  double* x = symbols.data;
  const int32_t count = fspSampleMagnitudes(state, state.symbolOffset, sps, x, m);

  if (!(state.symbolAmplitude > 0.0) || !(state.amplitudeRange > 0.0)) {
    double lo = 0.0, hi = 0.0;
    if (count > 0) {
      lo = *std::min_element(x, x + count);
      hi = *std::max_element(x, x + count);
    }
    const double middle = (hi + lo) / 2.0;
    double lowSum = 0.0, highSum = 0.0;
    int32_t lowCount = 0, highCount = 0;
    for (int32_t k = 0; k < count; ++k) {
      if (x[k] < middle) {
        lowSum += x[k] * x[k];
        ++lowCount;
      } else {
        highSum += x[k] * x[k];
        ++highCount;
      }
    }
    double high = highCount > 0 ? std::sqrt(highSum / highCount) : 0.0;
    double low = lowCount > 0 ? std::sqrt(lowSum / lowCount) : high;
    const int32_t denseCount = fspSampleMagnitudes(state, state.symbolOffset, sps / 8.0, dense.data, 8 * m);
    const double d = (high - low) * 0.1;
    low = fspRefineLevel(dense.data, low, d, denseCount);
    high = fspRefineLevel(dense.data, high, d, denseCount);
    state.symbolAmplitude = high;
    state.amplitudeRange = high - low;
  }

  // The carrier's drift over the symbols at the symbol offset: what the
  // frequency removed so far (the preset, the coarse estimate and the
  // passes, which the driver stored) left; the result is their sum.
  const int32_t phases = fspSampleSymbolPhases(state, state.symbolOffset, x, std::min(n, kFspMaxSymbols));
  if (phases > 1) state.frequencyError += (x[phases - 1] - x[0]) / (phases - 1);
  const int32_t measured = std::max(phases - 1, 0);
  const int32_t sampled = fspSampleMagnitudes(state, state.symbolOffset, sps, state.measuredI, measured);
  for (int32_t k = 0; k < sampled; ++k) state.measuredQ[k] = 0.0;
  state.symbolCount = sampled;

  const FspDemodWork& work = fspDemodWork();
  const int32_t P = std::max(state.interpolation, 1);
  for (int32_t k = 0; k < n; ++k) {
    i[k] = work.magnitude[static_cast<int64_t>(P) * k];
    q[k] = 0.0;
  }
  return 0;
}

}  // namespace fsp
