// 256 Spectrum calls (Blackman-Harris, 4096 points) on the consecutive
// blocks of one 1M-sample complex record: the work that
// scipy.signal.welch(x, window='blackmanharris', nperseg=4096, noverlap=0,
// return_onesided=False) does on the same record. spectrum_bench.py runs
// this and SciPy and prints the ratio.

#include "sorrel/Spectrum.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kBlock = 4096;
constexpr int kBlocks = 256;

// The record spectrum_bench.py builds too, held as its consecutive blocks.
std::vector<Sorrel::VecCplx32> Record() {
  std::vector<Sorrel::VecCplx32> blocks;
  for (int b = 0; b < kBlocks; ++b) {
    Sorrel::VecCplx32& x = blocks.emplace_back(kBlock);
    for (int k = 0; k < kBlock; ++k) {
      const double i = b * kBlock + k;
      x[k] = Sorrel::Cplx32{static_cast<float>(std::sin(0.003 * i)), static_cast<float>(std::cos(0.0003 * (i + 3)))};
    }
  }
  return blocks;
}

void BM_SpectrumOfRecord(benchmark::State& state) {
  const std::vector<Sorrel::VecCplx32> record = Record();
  Sorrel::Spectrum spectrum(kBlock, Sorrel::WINDOW_BLACKMAN_HARRIS, 0.0f);
  Sorrel::VecReal32 out;
  for (auto _ : state) {
    for (const Sorrel::VecCplx32& block : record) {
      spectrum.Apply(out, block);
      benchmark::DoNotOptimize(out[0]);
    }
  }
}
BENCHMARK(BM_SpectrumOfRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
