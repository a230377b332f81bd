// fspFftBlocked of 4096 .. 65536 points beside an FFTW_ESTIMATE plan of the
// same size (complex doubles, forward), in one process: compare the two
// times of a size for the ratio.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>
#include <vector>

#include "conditioning/family_a.h"

namespace {

// A fixed seed repeats the same values, so both benchmarks transform identical input at a given
// size.
std::vector<double> Noise(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> normal;
  std::vector<double> v(n);
  for (double& x : v) x = normal(rng);
  return v;
}

void BM_FftBlocked(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::vector<double> re0 = Noise(n, 1), im0 = Noise(n, 2);
  std::vector<double> re = re0, im = im0;
  for (auto _ : state) {
    // The transform overwrites its input and scales by 1/n, so each pass reloads the noise, with
    // the copying kept off the clock.
    state.PauseTiming();
    re = re0;
    im = im0;
    state.ResumeTiming();
    fsp::fspFftBlocked(n, re.data(), im.data());
    benchmark::DoNotOptimize(re.data());
  }
}

void BM_FftwEstimate(benchmark::State& state) {
  const int n = int(state.range(0));
  fftw_complex* in = fftw_alloc_complex(n);
  fftw_complex* out = fftw_alloc_complex(n);
  fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
  const std::vector<double> re0 = Noise(n, 1), im0 = Noise(n, 2);
  // Filled after planning, since planner flags other than FFTW_ESTIMATE may overwrite the arrays.
  for (int k = 0; k < n; ++k) {
    in[k][0] = re0[k];
    in[k][1] = im0[k];
  }
  // Out of place, the forward transform leaves its input intact, so nothing is reloaded; its
  // output is unscaled.
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}

// Doubling gives 4096, 8192, 16384, 32768 and 65536; keep both ranges equal so sizes pair up.
BENCHMARK(BM_FftBlocked)->RangeMultiplier(2)->Range(4096, 65536);
BENCHMARK(BM_FftwEstimate)->RangeMultiplier(2)->Range(4096, 65536);

}  // namespace
