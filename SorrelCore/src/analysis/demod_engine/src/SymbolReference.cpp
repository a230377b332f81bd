// The reference of PSK and QAM blocks: the decided symbols shaped by the
// reference filter into the ideal waveform and its symbol values.

#include <algorithm>
#include <cmath>

#include "GPDemodEngine.h"

namespace Sorrel {

// Decides the burst's symbols, shapes them into a reference waveform and places symbols and
// waveform where the analysed range expects them. DecideAndReference samples from the first symbol
// instant in the burst, decides in place and calls FilterReference, which shapes the wave and
// reads the symbol values back at every factor-th sample. Decisions use state.amplitude, so that
// has to be set beforehand. ScaleReference later multiplies the waveform in place, so each call
// compounds.
int GPDemodEngine::FilterReference(double* symbolI, double* symbolQ, double* waveI, double* waveQ,
                                   int factor, const double* inI, const double* inQ, int n) {
  if (n <= 0 || factor < 1) return 0;
  VecCplx32 symbols;
  symbols.Import(inI, inQ, n);
  VecCplx32 wave;
  ShapeSymbols(wave, m_referenceFilter.get(), factor, symbols);
  const int length = std::min(wave.GetSize(), factor * n);
  wave.Export(waveI, waveQ, length);
  for (int k = 0; k < n; ++k) {
    symbolI[k] = waveI[k * factor];
    symbolQ[k] = waveQ[k * factor];
  }
  return length;
}

int GPDemodEngine::DecideAndReference(DemodState& state, double* refI, double* refQ) {
  constexpr int kStride = kDemodWorkingResolution;
  // The first symbol instant at or after the burst start on the grid, and
  // the symbols from there to the burst end.
  const double first = state.timing - kStride * std::trunc((state.timing - state.burstStart) / kStride);
  const int decided = std::clamp(static_cast<int>((state.burstEnd - first) / kStride), 0, kDemodInputLimit);
  const int factor = outputSamplesPerSymbol;
  // Four symbol arrays and two waveforms share one block: 100 symbols at factor 10 take 400 + 2000
  // doubles. At least one symbol is counted, so the block is never empty.
  const long long blocks = 4LL * std::max(decided, 1) + 2LL * factor * std::max(decided, 1);
  double* scratch = m_arena.AllocateDoubles(blocks);
  if (scratch == nullptr) return -1;
  double* decidedI = scratch;
  double* decidedQ = decidedI + std::max(decided, 1);
  double* filteredI = decidedQ + std::max(decided, 1);
  double* filteredQ = filteredI + std::max(decided, 1);
  double* waveI = filteredQ + std::max(decided, 1);
  double* waveQ = waveI + static_cast<long long>(factor) * std::max(decided, 1);

  // May yield fewer symbols than asked for; what follows uses sampled.
  const int sampled = DecimateComplex(decidedI, decidedQ, m_signalI, m_signalQ, state.sampleCount,
                                      kStride, first, decided);
  if ((state.flags & MOD_QAM) != 0)
    DecideQam(state, decidedI, decidedQ, decidedI, decidedQ, sampled);
  else
    DecidePsk(state, decidedI, decidedQ, decidedI, decidedQ, sampled);
  if (m_referenceFilter)
    m_referenceFilter->SetParameters(static_cast<float>(factor / state.symbolPeriod),
                                     static_cast<float>(1.0 / state.symbolPeriod),
                                     m_referenceParameter, 101);
  const int waveLength = FilterReference(filteredI, filteredQ, waveI, waveQ, factor, decidedI,
                                         decidedQ, sampled);

  // The symbols ahead of the first analysed one are left out.
  const int symbolSamples = static_cast<int>(state.samplesPerSymbol + 0.5);
  // Symbols between burst start and timing: 50 samples at 16 per symbol skip 3.
  const int skipped = static_cast<int>((state.timing - state.burstStart) / symbolSamples);
  const int count = std::clamp(state.symbolCount, 0, kDemodInputLimit);
  for (int k = 0; k < count; ++k) {
    // Analysed symbols beyond the decided ones get a zero reference.
    const bool inside = skipped + k < sampled;
    state.referenceI[k] = inside ? filteredI[skipped + k] : 0.0;
    state.referenceQ[k] = inside ? filteredQ[skipped + k] : 0.0;
  }
  // The waveform goes to the output positions of the analysed range.
  const double firstInstant = state.timing - static_cast<double>(symbolSamples) * skipped;
  // With two or more symbols ahead, the waveform starts a symbol and a sample early.
  const int start = skipped < 2 ? static_cast<int>(state.timing)
                                : static_cast<int>(state.timing) - static_cast<int>(state.samplesPerSymbol) - 1;
  const int decimation = m_decimation;
  const int to = start / decimation;
  // Lines up wave index 0 with the first instant. For timing 100, burst start 50, 16 samples per
  // symbol and decimation 2, firstInstant is 52 and start 83, so output 41 takes wave sample 41 -
  // 26 = 15.
  const int from = to - static_cast<int>(firstInstant / decimation);
  const int length = (state.rangeEnd - start) / decimation;
  for (int k = 0; k < length; ++k) {
    const int source = from + k, target = to + k;
    if (target < 0 || target >= m_outputLength) continue;
    const bool inside = source >= 0 && source < waveLength;
    refI[target] = inside ? waveI[source] : 0.0;
    refQ[target] = inside ? waveQ[source] : 0.0;
  }
  m_arena.Release(1);
  // Cleared only on success; the failed allocation above leaves both as they were.
  state.frequency = state.phase = 0.0;
  return state.symbolCount;
}

void GPDemodEngine::ScaleReference(DemodState& state, double* refI, double* refQ, double gain) {
  // Around the analysed range: 16 output samples ahead, 16 beyond.
  const int first = state.rangeStart / m_decimation - 16;
  // Counted from the unclamped first, so a range near 0 keeps its tail. Range 100 to 299 at
  // decimation 4 scales outputs 9 to 90.
  const int end = std::min(first + (state.rangeEnd - state.rangeStart + 1) / m_decimation + 32, m_outputLength);
  for (int k = std::max(first, 0); k < end; ++k) {
    refI[k] *= gain;
    refQ[k] *= gain;
  }
}

}  // namespace Sorrel
