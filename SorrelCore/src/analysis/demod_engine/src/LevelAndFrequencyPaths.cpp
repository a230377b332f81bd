// Unlike qvfsp's fsk_estimation.cpp and keyed_analysis.cpp: two-level FSK and ASK only, at the set symbol rate on the working signal's symbol instants (qvfsp also searches the rate and knows 4, 8 and 16 FSK levels).
// The FSK and ASK paths: symbol frequencies and the frequency waveform from
// the phase track, symbol levels and the envelope from the amplitude track.
// The working signal comes shifted by the fractional part of the timing, so
// its symbol instants lie on the whole samples trunc(timing) + 16 k.

#include <algorithm>
#include <cmath>

#include "DemodConstants.h"
#include "GPDemodEngine.h"

namespace Sorrel {

namespace {

// Two arrays of the symbol count in the scratch arena, released on leaving
// the stage; null when the arena has no room.
struct SymbolScratch {
  SymbolScratch(ScratchArena& arena, const DemodState& state)
      : arena(arena), count(std::clamp(state.symbolCount, 0, kDemodInputLimit)) {
    first = arena.AllocateDoubles(2LL * std::max(count, 1));
    if (first != nullptr) second = first + std::max(count, 1);
  }
  ~SymbolScratch() {
    if (first != nullptr) arena.Release(1);
  }
  SymbolScratch(const SymbolScratch&) = delete;
  SymbolScratch& operator=(const SymbolScratch&) = delete;

  ScratchArena& arena;
  const int count;
  double* first = nullptr;
  double* second = nullptr;
};

}  // namespace

void GPDemodEngine::AnalyzeFsk(DemodState& state, double* i, double* q, int n) {
  SymbolScratch phases(m_arena, state);
  if (phases.first == nullptr) return;
  // The phase at each symbol instant (first) and one working sample later.
  const double instant = std::trunc(state.timing);
  const int taken = std::min(SamplePhaseAtSymbols(state, instant, phases.first, phases.count),
                             SamplePhaseAtSymbols(state, instant + 1.0, phases.second, phases.count));
  // Phase steps over one working sample, in Hz.
  const double toHz = 1.0 / (state.samplingInterval * kTwoPi);
  double peak = 0.0;
  for (int k = 0; k < taken; ++k) {
    state.measuredI[k] = toHz * (phases.second[k] - phases.first[k]);
    state.measuredQ[k] = 0.0;
    peak = std::max(peak, std::fabs(state.measuredI[k]));
  }
  if (!(state.deviation > 0.0)) state.deviation = peak;
  for (int k = 0; k + 1 < n; ++k) {
    i[k] = toHz * (m_phaseTrack[k + 1] - m_phaseTrack[k]);
    q[k] = 0.0;
  }
  if (n > 0) i[n - 1] = q[n - 1] = 0.0;
}

void GPDemodEngine::AnalyzeAsk(DemodState& state, double* i, double* q, int n) {
  // The levels (first) and phases (second) at the symbol instants.
  SymbolScratch tracks(m_arena, state);
  if (tracks.first == nullptr) return;
  const double instant = std::trunc(state.timing);
  double* levels = tracks.first;
  const int taken = SampleAmplitudeAtSymbols(state, instant, levels, tracks.count);
  double lower = 0.0, upper = 0.0;
  TwoLevelMeans(levels, taken, &lower, &upper);
  state.amplitude = lower;
  state.levelSpan = upper - lower;
  // The carrier left in the envelope's phase, radians per symbol, on top of
  // what the pipeline has removed.
  double* phases = tracks.second;
  const int phaseCount = SamplePhaseAtSymbols(state, instant, phases, tracks.count);
  if (phaseCount > 1) state.frequency += (phases[phaseCount - 1] - phases[0]) / (phaseCount - 1);
  for (int k = 0; k < std::min(taken, phaseCount); ++k) {
    state.measuredI[k] = levels[k];
    state.measuredQ[k] = 0.0;
  }
  for (int k = 0; k < n; ++k) {
    i[k] = m_amplitudeTrack[k];
    q[k] = 0.0;
  }
}

}  // namespace Sorrel
