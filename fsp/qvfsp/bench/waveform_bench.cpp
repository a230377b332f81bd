// fspSymbolsToWaveform building an 81920-sample root-raised-cosine reference
// from 5120 symbols at 16 samples per symbol. The symbols and the set-up are
// those of waveform_scipy.py.

#include "conditioning/filter_layer.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace fsp;

namespace {

constexpr int kSymbols = 5120;
constexpr int kSamplesPerSymbol = 16;
constexpr int kSamples = kSymbols * kSamplesPerSymbol;

// QPSK symbols of a fixed pattern (the same in waveform_scipy.py).
void MakeSymbols(std::vector<double>& i, std::vector<double>& q) {
  i.resize(kSymbols);
  q.resize(kSymbols);
  for (int k = 0; k < kSymbols; ++k) {
    i[k] = (k * 37) % 4 < 2 ? 1.0 : -1.0;
    q[k] = (k * 53) % 7 < 3 ? 1.0 : -1.0;
  }
}

void BM_SymbolsToWaveform(benchmark::State& state) {
  fspStoreSamplingInterval(1.0);
  fspStoreSymbolRate(1.0 / kSamplesPerSymbol);
  fspSelectReferenceFilter("root nyquist", 0.35);
  std::vector<double> symbolI, symbolQ, outI(kSamples), outQ(kSamples);
  MakeSymbols(symbolI, symbolQ);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fspSymbolsToWaveform(symbolI.data(), symbolQ.data(), 0.0, 1, kSymbols, outI.data(),
                                                  outQ.data(), kSamples));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SymbolsToWaveform)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
