// fspAnalyzeIQData on the records of the demodulation engine's benchmark
// (4096 QPSK symbols, root-raised-cosine 0.35 at 4 samples per symbol, a
// carrier offset and phase of each record's own; qpsk_records.h), clean and
// 30 dB above white noise, with the matched measurement filter, the
// raised-cosine reference and reference arrays. Every iteration sets the
// library up afresh and analyses the next record of the set, so no
// estimate of one analysis seeds the next; the rows report the mean EVM
// (percent) over the whole set. And the worst case: 81920
// samples at one sample per symbol, interpolated 16 times.
// run_analysis_bench.py runs it beside the engine's benchmark (the engine's
// Analyze and liquid-dsp's receiver on the same records).

#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "analysis_loop.h"
#include "demod_signals.h"
#include "qpsk_records.h"
#include "qvfsp/qvfsp_interface.h"

TAVIK_DECLARE_C_EXPORTS(QVFSP_INTERFACE)

namespace {

using demod_bench::kSamplesPerSymbol;

void SetUp(int n, int samplesPerSymbol, bool matched) {
  fspSetModulationType("QPSK");
  fspSetSamplingInterval(demod_bench::kSamplingInterval);
  fspSetSymbolRate(1.0 / (samplesPerSymbol * demod_bench::kSamplingInterval));
  if (matched) fspSetMeasurementFilter("root nyquist", demod_bench::kRollOff);
  fspSetReferenceFilter("nyquist", demod_bench::kRollOff);
  fspSetAnalysisWindow(200, n - 400);
}

double LastEvmPercent() {
  const int count = fspGetDataLength();
  if (count <= 0) return 0.0;
  std::vector<double> mI(count), mQ(count), rI(count), rQ(count);
  const int copied = fspGetSymbolIQ(mI.data(), mQ.data(), rI.data(), rQ.data(), count);
  return demod_bench::EvmPercent(mI.data(), mQ.data(), rI.data(), rQ.data(), copied);
}

// Every analysis sets the library up afresh (timed: a user's settings
// calls belong to the analysis).
void AnalyzeRecords(benchmark::State& state, const std::vector<demod_bench::QpskRecord>& records) {
  const int n = static_cast<int>(records.front().samples.size());
  std::vector<double> i(n), q(n), refI(n), refQ(n);
  demod_bench::AnalyzeEachRecord(
      state, records, [] {},
      [&](const demod_bench::QpskRecord& record) {
        SetUp(n, kSamplesPerSymbol, true);
        for (int k = 0; k < n; ++k) {
          i[k] = record.samples[k].real();
          q[k] = record.samples[k].imag();
        }
        return fspAnalyzeIQData(i.data(), q.data(), refI.data(), refQ.data(), n);
      },
      LastEvmPercent, fspGetDataLength);
}

void BM_QvfspAnalyzeQpsk4096(benchmark::State& state) {
  static const auto records = demod_bench::MakeQpskRecords(0.0);
  AnalyzeRecords(state, records);
}
void BM_QvfspAnalyzeQpsk4096At30dB(benchmark::State& state) {
  static const auto records = demod_bench::MakeQpskRecords(30.0);
  AnalyzeRecords(state, records);
}

// 81920 raised-cosine shaped symbols at one sample per symbol.
void BM_QvfspAnalyzeWorstCase(benchmark::State& state) {
  const std::vector<std::complex<double>> block =
      Sorrel::ShapeRaisedCosine(Sorrel::RandomQpskSymbols(81920, 17), 1);
  SetUp(static_cast<int>(block.size()), 1, false);
  qvfsp_bench::AnalyzeEveryIteration(state, block, block.size(), fspAnalyzeIQData);
  state.counters["symbols"] = fspGetDataLength();
  state.counters["evm_pct"] = LastEvmPercent();
}

// The library's settings outlive a row: the worst case, without a
// measurement filter, runs before the rows that select one.
BENCHMARK(BM_QvfspAnalyzeWorstCase)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QvfspAnalyzeQpsk4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QvfspAnalyzeQpsk4096At30dB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
