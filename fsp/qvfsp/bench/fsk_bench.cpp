// fspAnalyzeIQData on a 4096-symbol 4FSK record (liquid-dsp's fskmod, 8
// samples per symbol, outer levels at 0.2 cycles per sample) beside
// liquid-dsp's fskdem deciding the same samples symbol by symbol (at the
// ideal timing, which the analysis has to find).

#include <benchmark/benchmark.h>

#include <complex>  // before liquid.h: its complex type is then std::complex
#include <random>
#include <vector>

#include <liquid/liquid.h>

#include "analysis_loop.h"
#include "qvfsp/qvfsp_interface.h"

TAVIK_DECLARE_C_EXPORTS(QVFSP_INTERFACE)

namespace {

constexpr unsigned kBitsPerSymbol = 2;
constexpr unsigned kSamplesPerSymbol = 8;
constexpr float kBandwidth = 0.2f;
constexpr int kSymbols = 4096;

std::vector<std::complex<float>> FskRecord() {
  std::mt19937 random(29);
  std::vector<std::complex<float>> record(kSymbols * kSamplesPerSymbol);
  fskmod modulator = fskmod_create(kBitsPerSymbol, kSamplesPerSymbol, kBandwidth);
  for (int k = 0; k < kSymbols; ++k)
    fskmod_modulate(modulator, random() % (1u << kBitsPerSymbol), record.data() + k * kSamplesPerSymbol);
  fskmod_destroy(modulator);
  return record;
}

void BM_QvfspAnalyze4Fsk4096(benchmark::State& state) {
  const std::vector<std::complex<float>> record = FskRecord();
  fspSetModulationType("4FSK");
  fspSetSamplingInterval(1e-6);
  fspSetSymbolRate(1e6 / kSamplesPerSymbol);
  fspSetMeasurementFilter("None", 0.0);
  fspSetReferenceFilter("None", 0.0);
  qvfsp_bench::AnalyzeEveryIteration(state, record, record.size(), fspAnalyzeIQData);
  state.counters["symbols"] = fspGetDataLength();
}

void BM_LiquidFskdem4Fsk4096(benchmark::State& state) {
  std::vector<std::complex<float>> record = FskRecord();
  std::vector<unsigned> decided(kSymbols);
  for (auto _ : state) {
    fskdem demodulator = fskdem_create(kBitsPerSymbol, kSamplesPerSymbol, kBandwidth);
    for (int k = 0; k < kSymbols; ++k)
      decided[k] = fskdem_demodulate(demodulator, record.data() + k * kSamplesPerSymbol);
    fskdem_destroy(demodulator);
    benchmark::DoNotOptimize(decided.data());
  }
}

BENCHMARK(BM_QvfspAnalyze4Fsk4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiquidFskdem4Fsk4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
