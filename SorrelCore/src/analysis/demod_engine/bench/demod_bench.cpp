// The demodulation engine's Analyze on 4096 QPSK symbols (root-raised-cosine
// 0.35 at 4 samples per symbol, a carrier offset and phase of each record's
// own; qpsk_records.h), clean and with white noise 30 dB below the signal,
// beside liquid-dsp's full receiver (symtrack: AGC, matched filter and
// symbol synchroniser, equaliser, carrier loop, QPSK decisions) on the same
// records. Every iteration analyses the next record of a set with an engine
// made for it (made while the clock is stopped: an owner makes one once),
// so no estimate of one analysis seeds the next. The rows report the mean
// EVM (percent) over the whole set. Also: the engine with a
// correction table (the block loop of the signal-conditioning framework then
// runs over the input), and the largest block Analyze takes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

// liquid.h uses std::complex when <complex> comes first.
#include <liquid/liquid.h>

#include "GPDemodEngine.h"
#include "demod_signals.h"
#include "qpsk_records.h"

namespace {

using demod_bench::kSamplesPerSymbol;
using Sorrel::GPDemodEngine;

std::unique_ptr<GPDemodEngine> MakeEngine(bool corrected, int n) {
  auto engine = std::make_unique<GPDemodEngine>();
  if (corrected) {
    // A gentle tilt of 1 dB and 5 degrees across the band.
    std::vector<double> gainDb(256), phaseDeg(256);
    for (int k = 0; k < 256; ++k) {
      const double f = (k < 128 ? k : k - 256) / 128.0;
      gainDb[k] = f;
      phaseDeg[k] = 5.0 * f;
    }
    if (engine->SetCorrectionTable(gainDb.data(), phaseDeg.data(), 256) != 0) return nullptr;
  }
  engine->SetModulationType("QPSK");
  engine->SetSamplingInterval(demod_bench::kSamplingInterval);
  engine->SetSymbolRate(1.0 / (kSamplesPerSymbol * demod_bench::kSamplingInterval));
  engine->internalSamplesPerSymbol = 16;
  engine->outputSamplesPerSymbol = kSamplesPerSymbol;
  engine->SetMeasurementFilter(Sorrel::ROOT_NYQUIST, static_cast<float>(demod_bench::kRollOff));
  engine->SetReferenceFilter(Sorrel::NYQUIST, static_cast<float>(demod_bench::kRollOff));
  engine->SetAnalysisWindow(200, n - 400);
  return engine;
}

double EngineEvmPercent(const GPDemodEngine& engine) {
  const Sorrel::DemodState& s = engine.State();
  return demod_bench::EvmPercent(s.measuredI, s.measuredQ, s.referenceI, s.referenceQ, s.symbolCount);
}

void AnalyzeRecords(benchmark::State& state, const std::vector<demod_bench::QpskRecord>& records,
                    bool corrected = false) {
  const int n = static_cast<int>(records.front().samples.size());
  std::vector<double> i(4 * n), q(4 * n), refI(4 * n), refQ(4 * n);
  std::unique_ptr<GPDemodEngine> engine;
  demod_bench::AnalyzeEachRecord(
      state, records,
      [&] {
        engine.reset();
        engine = MakeEngine(corrected, n);
      },
      [&](const demod_bench::QpskRecord& record) {
        if (engine == nullptr) return -1;
        for (int k = 0; k < n; ++k) {
          i[k] = record.samples[k].real();
          q[k] = record.samples[k].imag();
        }
        return engine->Analyze(i.data(), q.data(), refI.data(), refQ.data(), n);
      },
      [&] { return EngineEvmPercent(*engine); }, [&] { return engine->GetDataLength(); });
}

void BM_AnalyzeQpsk4096(benchmark::State& state) {
  static const auto records = demod_bench::MakeQpskRecords(0.0);
  AnalyzeRecords(state, records);
}
void BM_AnalyzeQpsk4096At30dB(benchmark::State& state) {
  static const auto records = demod_bench::MakeQpskRecords(30.0);
  AnalyzeRecords(state, records);
}
void BM_AnalyzeQpsk4096Corrected(benchmark::State& state) {
  static const auto records = demod_bench::MakeQpskRecords(0.0);
  AnalyzeRecords(state, records, true);
}

// The largest input block, 81920 samples: 20480 raised-cosine shaped
// symbols, one engine analysing it again and again.
void BM_AnalyzeQpskLargestBlock(benchmark::State& state) {
  const std::vector<std::complex<double>> block =
      Sorrel::ShapeRaisedCosine(Sorrel::RandomQpskSymbols(81920 / kSamplesPerSymbol, 17), kSamplesPerSymbol);
  const int n = static_cast<int>(block.size());
  auto engine = std::make_unique<GPDemodEngine>();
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
  state.counters["evm_pct"] = EngineEvmPercent(*engine);
}

// EVM of receiver output symbols against the nearest QPSK point on the
// circle of their RMS, leaving out the first `settle` symbols (the loops'
// acquisition).
double DecisionEvmPercent(const std::complex<float>* symbols, unsigned count, unsigned settle) {
  if (count <= settle) return 0.0;
  double power = 0.0;
  for (unsigned k = settle; k < count; ++k) power += std::norm(std::complex<double>(symbols[k]));
  const double side = std::sqrt(power / (count - settle) / 2.0);
  double error = 0.0;
  for (unsigned k = settle; k < count; ++k) {
    const std::complex<double> y(symbols[k]);
    const std::complex<double> ideal(y.real() >= 0 ? side : -side, y.imag() >= 0 ? side : -side);
    error += std::norm(y - ideal);
  }
  return 100.0 * std::sqrt(error / power);
}

// liquid-dsp's receiver, made for each record like the engine: the symbols
// it puts out, count receives their number.
symtrack_cccf MakeReceiver() {
  return symtrack_cccf_create(LIQUID_FIRFILT_RRC, kSamplesPerSymbol, 7, static_cast<float>(demod_bench::kRollOff),
                              LIQUID_MODEM_QPSK);
}

void LiquidReceiveRecords(benchmark::State& state, const std::vector<demod_bench::QpskRecord>& records) {
  std::vector<std::vector<std::complex<float>>> samples;
  for (const auto& record : records) samples.emplace_back(record.samples.begin(), record.samples.end());
  std::vector<std::complex<float>> symbols(samples.front().size());
  symtrack_cccf receiver = nullptr;
  unsigned count = 0;
  demod_bench::AnalyzeEachRecord(
      state, records,
      [&] {
        if (receiver != nullptr) symtrack_cccf_destroy(receiver);
        receiver = MakeReceiver();
      },
      [&](const demod_bench::QpskRecord& record) {
        auto& input = samples[&record - records.data()];
        symtrack_cccf_execute_block(receiver, input.data(), static_cast<unsigned>(input.size()), symbols.data(), &count);
        benchmark::DoNotOptimize(symbols.data());
        return 0;
      },
      [&] { return DecisionEvmPercent(symbols.data(), count, 512); }, [&] { return count; });
  if (receiver != nullptr) symtrack_cccf_destroy(receiver);
}

void BM_LiquidReceiverQpsk4096(benchmark::State& state) {
  static const auto records = demod_bench::MakeQpskRecords(0.0);
  LiquidReceiveRecords(state, records);
}
void BM_LiquidReceiverQpsk4096At30dB(benchmark::State& state) {
  static const auto records = demod_bench::MakeQpskRecords(30.0);
  LiquidReceiveRecords(state, records);
}

BENCHMARK(BM_AnalyzeQpsk4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeQpsk4096At30dB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeQpsk4096Corrected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiquidReceiverQpsk4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiquidReceiverQpsk4096At30dB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeQpskLargestBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
