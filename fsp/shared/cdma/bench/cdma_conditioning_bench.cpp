// The CDMA conditioning of a 196608-sample record at one sample per chip:
// correction table, equaliser and cdma2k1x slots, P = 16 (3145728 output
// samples). The samples and the set-up are those of cdma_scipy.py.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fsp/shared/cdma/conditioning.h"

namespace {

constexpr int kSamples = 196608;
constexpr int kPhases = 16;
constexpr double kChipRate = 1.2288e6;

// The samples both benchmarks use: two tones and a chirp.
void MakeSamples(std::vector<double>& i, std::vector<double>& q) {
  i.resize(kSamples);
  q.resize(kSamples);
  for (int t = 0; t < kSamples; ++t) {
    i[t] = std::cos(0.01 * t) + 0.5 * std::cos(1e-6 * double(t) * t);
    q[t] = std::sin(0.01 * t) + 0.25 * std::sin(0.3 * t);
  }
}

void BM_CdmaConditioningP16(benchmark::State& state) {
  using namespace fsp::cdma;
  SetSymbolRate(kChipRate);
  SetSamplingInterval(1.0 / kChipRate);
  std::vector<double> gain(1024), phase(1024);
  for (int k = 0; k < 1024; ++k) {
    const int f = k < 512 ? k : k - 1024;
    gain[k] = 0.004 * f;
    phase[k] = 0.05 * f;
  }
  fspBuildCorrectionTable(gain.data(), phase.data(), 1024);
  SetMeasurementFilter("cdma2k1x+Equalizer", 0.2);
  std::vector<double> inI, inQ, outI(size_t(kSamples) * kPhases), outQ(size_t(kSamples) * kPhases);
  MakeSamples(inI, inQ);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fspFilterBlocks(inI.data(), inQ.data(), kApplyCorrection | kApplyFilters, kPhases,
                                             kSamples, outI.data(), outQ.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSamples * kPhases);
}
BENCHMARK(BM_CdmaConditioningP16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
