// fspAnalyzeIQData on the QPSK block of the demodulation engine's benchmark
// (4096 raised-cosine shaped symbols at 4 samples per symbol, made by the
// engine tests' demod_signals.h), with reference arrays; and the worst
// case: 81920 samples at one sample per symbol, interpolated 16 times.
// run_analysis_bench.py runs it beside the engine's benchmark (the engine's
// Analyze and liquid-dsp's receiver on the same block).

#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "analysis_loop.h"
#include "demod_signals.h"
#include "qvfsp/qvfsp_interface.h"

TAVIK_DECLARE_C_EXPORTS(QVFSP_INTERFACE)

namespace {

void AnalyzeBlock(benchmark::State& state, int symbols, int samplesPerSymbol) {
  const std::vector<std::complex<double>> block =
      Sorrel::ShapeRaisedCosine(Sorrel::RandomQpskSymbols(symbols, 17), samplesPerSymbol);
  const int n = static_cast<int>(block.size());
  fspSetModulationType("QPSK");
  fspSetSamplingInterval(1e-6);
  fspSetSymbolRate(1e6 / samplesPerSymbol);
  fspSetReferenceFilter("nyquist", 0.35);
  fspSetAnalysisWindow(200, n - 400);
  qvfsp_bench::AnalyzeEveryIteration(state, block, block.size(), fspAnalyzeIQData);
  state.counters["symbols"] = fspGetDataLength();
}

void BM_QvfspAnalyzeQpsk4096(benchmark::State& state) { AnalyzeBlock(state, 4096, 4); }
void BM_QvfspAnalyzeWorstCase(benchmark::State& state) { AnalyzeBlock(state, 81920, 1); }

BENCHMARK(BM_QvfspAnalyzeQpsk4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QvfspAnalyzeWorstCase)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
