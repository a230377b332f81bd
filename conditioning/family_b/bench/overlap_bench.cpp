// fspOverlapProcessCore with correction and filter on 1M complex samples.
// The samples and the set-up are those of overlap_scipy.py.

#include "conditioning/conditioning.h"

#include <benchmark/benchmark.h>

#include <atomic>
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

// A library's block check as an analysis library registers one: it reads
// the library's own atomic run flag.
std::atomic<int> libraryRunFlag{1};
bool ReadRunFlag(void* context, int32_t) {
  return static_cast<const std::atomic<int>*>(context)->load(std::memory_order_acquire) != 0;
}

// Rates, filter and correction table: set up once, before the first run of
// either benchmark; only the block processing is measured.
void SetUpOnce() {
  static const bool done = [] {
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
    return true;
  }();
  (void)done;
}

// state.range(0): 1 with a registered block check, 0 without.
void BM_OverlapProcessCorrectionAndFilter(benchmark::State& state) {
  fspSetBlockCheck(state.range(0) != 0 ? ReadRunFlag : nullptr, &libraryRunFlag);
  SetUpOnce();
  std::vector<double> inI, inQ, outI(kSamples), outQ(kSamples);
  MakeSamples(inI, inQ);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        fspOverlapProcessCore(inI.data(), inQ.data(), kFspApplyCorrection | kFspApplyFilter, 1, kSamples,
                              outI.data(), outQ.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  fspSetBlockCheck(nullptr, nullptr);
}
BENCHMARK(BM_OverlapProcessCorrectionAndFilter)->ArgName("check")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
