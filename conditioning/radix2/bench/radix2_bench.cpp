// The radix-2 complex FFT (bit-reverse reordering and butterflies, forward,
// in place on separate real and imaginary arrays) at 1024 .. 1M points,
// beside FFTW's measured in-place complex plan of the same size:
//   radix2/<n>          real and imaginary parts in two separate allocations
//   radix2_aliased/<n>  the two arrays a multiple of 4 KiB apart, as two
//                       NumPy arrays of the same power-of-two size often are
//   fftw/<n>            FFTW_MEASURE, fftw_complex, in place
// Run the fftw/ cases in a process of their own (FFTW's planner and wisdom
// are process-wide); tools/perf_ratios.py does.

#include "conditioning/radix2.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using fsp::fspBitReverseSwap;
using fsp::fspFftSlotButterflies;
using fsp::fspMakeBitRevTable;
using fsp::fspMakeSinTable;

struct Tables {
  std::vector<double> sine;
  std::vector<int32_t> bitReverse;
  explicit Tables(int32_t n) : sine(n + n / 4), bitReverse(n) {
    fspMakeSinTable(n, sine.data());
    fspMakeBitRevTable(n, bitReverse.data());
  }
};

void Fill(int32_t n, double* re, double* im) {
  for (int32_t i = 0; i < n; ++i) {
    re[i] = std::sin(0.01 * i);
    im[i] = std::cos(0.003 * i);
  }
}

// One block holding both arrays: the imaginary parts start n doubles after
// the real parts (plus `gap` doubles), 4 KiB-aliased when gap is 0.
void RunRadix2(benchmark::State& state, int32_t gap) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const Tables tables(n);
  auto* block = static_cast<double*>(std::aligned_alloc(4096, sizeof(double) * (2 * n + gap + 512)));
  double* re = block;
  double* im = block + n + gap;
  Fill(n, re, im);
  for (auto _ : state) {
    fspBitReverseSwap(n, re, im, tables.bitReverse.data());
    fspFftSlotButterflies(n, re, im, false, tables.sine.data(), 0);
    benchmark::DoNotOptimize(re[1]);
  }
  std::free(block);
}

void Radix2(benchmark::State& state) { RunRadix2(state, 264); }
void Radix2Aliased(benchmark::State& state) { RunRadix2(state, 0); }

void Fftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto* x = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
  fftw_plan plan = fftw_plan_dft_1d(n, x, x, FFTW_FORWARD, FFTW_MEASURE);
  for (int i = 0; i < n; ++i) {
    x[i][0] = std::sin(0.01 * i);
    x[i][1] = std::cos(0.003 * i);
  }
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(x[1][0]);
  }
  fftw_destroy_plan(plan);
  fftw_free(x);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1024, 4096, 65536, 1 << 20}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(Radix2)->Name("radix2")->Apply(Sizes);
BENCHMARK(Radix2Aliased)->Name("radix2_aliased")->Apply(Sizes);
BENCHMARK(Fftw)->Name("fftw")->Apply(Sizes);

}  // namespace
