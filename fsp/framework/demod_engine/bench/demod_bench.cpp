// 4096 QPSK symbols (raised-cosine shaped, 4 samples per symbol) through the
// engine's Analyze, also with a correction table (the block loop of the
// signal-conditioning framework then runs over the input), beside
// liquid-dsp's polyphase symbol synchroniser and QPSK demodulator on the
// same samples; and the largest block Analyze takes. The engine's rows
// report the EVM (percent, measured symbols against the reference), the
// frequency error (Hz) and the symbol offset (symbols) of the last run; one
// more row analyses the block with white noise 30 dB below the signal.

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

// liquid.h uses std::complex when <complex> comes first.
#include <liquid/liquid.h>

#include "GPDemodEngine.h"
#include "demod_signals.h"

namespace {

using Sorrel::GPDemodEngine;

constexpr int kSamplesPerSymbol = 4;

std::vector<std::complex<double>> QpskBlock(int symbols) {
  return Sorrel::ShapeRaisedCosine(Sorrel::RandomQpskSymbols(symbols, 17), kSamplesPerSymbol);
}

// The block with complex white noise of snrDb below its mean power (a fixed seed).
std::vector<std::complex<double>> WithNoise(std::vector<std::complex<double>> block, double snrDb) {
  double power = 0.0;
  for (const auto& x : block) power += std::norm(x);
  const double sigma = std::sqrt(power / block.size() * std::pow(10.0, -snrDb / 10.0) / 2.0);
  std::mt19937 random(23);
  std::normal_distribution<double> gauss;
  for (auto& x : block) x += std::complex<double>(gauss(random), gauss(random)) * sigma;
  return block;
}

double EvmPercent(const Sorrel::DemodState& s) {
  double error = 0.0, power = 0.0;
  for (int k = 0; k < s.symbolCount; ++k) {
    error += std::norm(std::complex<double>(s.measuredI[k] - s.referenceI[k], s.measuredQ[k] - s.referenceQ[k]));
    power += std::norm(std::complex<double>(s.referenceI[k], s.referenceQ[k]));
  }
  return power > 0.0 ? 100.0 * std::sqrt(error / power) : 0.0;
}

void AnalyzeBlock(benchmark::State& state, int symbols, bool corrected = false, double snrDb = 0.0) {
  const std::vector<std::complex<double>> block =
      snrDb > 0.0 ? WithNoise(QpskBlock(symbols), snrDb) : QpskBlock(symbols);
  const int n = static_cast<int>(block.size());
  auto engine = std::make_unique<GPDemodEngine>();
  if (corrected) {
    // A gentle tilt of 1 dB and 5 degrees across the band.
    std::vector<double> gainDb(256), phaseDeg(256);
    for (int k = 0; k < 256; ++k) {
      const double f = (k < 128 ? k : k - 256) / 128.0;
      gainDb[k] = f;
      phaseDeg[k] = 5.0 * f;
    }
    if (engine->SetCorrectionTable(gainDb.data(), phaseDeg.data(), 256) != 0) state.SkipWithError("table refused");
  }
  engine->SetModulationType("QPSK");
  engine->SetSamplingInterval(1e-6);
  engine->SetSymbolRate(1e6 / kSamplesPerSymbol);
  engine->internalSamplesPerSymbol = 16;
  engine->outputSamplesPerSymbol = kSamplesPerSymbol;
  engine->SetAnalysisWindow(200, n - 400);
  std::vector<double> i(4 * n), q(4 * n), refI(4 * n), refQ(4 * n);
  for (auto _ : state) {
    for (int k = 0; k < n; ++k) {
      i[k] = block[k].real();
      q[k] = block[k].imag();
    }
    const int result = engine->Analyze(i.data(), q.data(), refI.data(), refQ.data(), n);
    if (result != 0) state.SkipWithError("Analyze failed");
    benchmark::DoNotOptimize(result);
  }
  state.counters["symbols"] = engine->GetDataLength();
  double hz = 0.0, offset = 0.0;
  engine->GetFrequencyError(&hz);
  engine->GetSymbolOffset(&offset);
  state.counters["evm_pct"] = EvmPercent(engine->State());
  state.counters["freq_hz"] = hz;
  state.counters["offset_sym"] = offset;
}

void BM_AnalyzeQpsk4096(benchmark::State& state) { AnalyzeBlock(state, 4096); }
void BM_AnalyzeQpsk4096At30dB(benchmark::State& state) { AnalyzeBlock(state, 4096, false, 30.0); }
void BM_AnalyzeQpsk4096Corrected(benchmark::State& state) { AnalyzeBlock(state, 4096, true); }

// The largest input block: 81920 samples.
void BM_AnalyzeQpskLargestBlock(benchmark::State& state) { AnalyzeBlock(state, 81920 / kSamplesPerSymbol); }

void BM_LiquidSymsyncModemQpsk4096(benchmark::State& state) {
  const std::vector<std::complex<double>> block = QpskBlock(4096);
  std::vector<std::complex<float>> samples(block.begin(), block.end());
  std::vector<std::complex<float>> symbols(samples.size());
  unsigned decided = 0;
  for (auto _ : state) {
    symsync_crcf sync = symsync_crcf_create_rnyquist(LIQUID_FIRFILT_RRC, kSamplesPerSymbol, 7, 0.35f, 32);
    modemcf demodulator = modemcf_create(LIQUID_MODEM_QPSK);
    unsigned count = 0;
    symsync_crcf_execute(sync, samples.data(), static_cast<unsigned>(samples.size()), symbols.data(), &count);
    decided = 0;
    for (unsigned k = 0; k < count; ++k) {
      unsigned symbol = 0;
      modemcf_demodulate(demodulator, symbols[k], &symbol);
      decided += symbol;
    }
    benchmark::DoNotOptimize(decided);
    modemcf_destroy(demodulator);
    symsync_crcf_destroy(sync);
  }
}

BENCHMARK(BM_AnalyzeQpsk4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeQpsk4096At30dB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeQpsk4096Corrected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiquidSymsyncModemQpsk4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeQpskLargestBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
