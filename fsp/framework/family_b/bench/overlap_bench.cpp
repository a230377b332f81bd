// fspOverlapProcessCore with correction and filter on 1M complex samples.
// The samples and the set-up are those of overlap_scipy.py.

#include "fsp/conditioning.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace fsp;

namespace {

constexpr int kSamples = 1 << 20;

// The samples both benchmarks use: two tones and a chirp.
void MakeSamples(std::vector<double>& i, std::vector<double>& q) {
  i.resize(kSamples);
  q.resize(kSamples);
  for (int t = 0; t < kSamples; ++t) {
    i[t] = std::cos(0.01 * t) + 0.5 * std::cos(1e-7 * double(t) * t);
    q[t] = std::sin(0.01 * t) + 0.25 * std::sin(0.3 * t);
  }
}

void BM_OverlapProcessCorrectionAndFilter(benchmark::State& state) {
  fspStoreSamplingInterval(1.0);
  fspStoreSymbolRate(0.25);
  fspSelectFilter("root nyquist", 0.35);
  std::vector<double> amp(256), phase(256);
  for (int k = 0; k < 256; ++k) {
    const int f = k < 128 ? k : k - 256;
    amp[k] = 0.03 * f;
    phase[k] = 0.4 * f;
  }
  fspBuildFlatnessTable(amp.data(), phase.data(), 256);
  std::vector<double> inI, inQ, outI(kSamples), outQ(kSamples);
  MakeSamples(inI, inQ);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        fspOverlapProcessCore(inI.data(), inQ.data(), kFspApplyCorrection | kFspApplyFilter, 1, kSamples,
                              outI.data(), outQ.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_OverlapProcessCorrectionAndFilter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
