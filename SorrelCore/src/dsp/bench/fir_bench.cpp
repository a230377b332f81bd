// SFIRFilter and FIRFilter::Apply with a 101-tap filter on 1M real and 1M
// complex samples, for fir_bench.py, which sets them beside
// scipy.signal.lfilter on the same data.

#include "sorrel/FIRFilter.h"
#include "sorrel/SFIRFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace Sorrel;

constexpr int kTaps = 101;
constexpr int kSamples = 1 << 20;

// The data fir_bench.py rebuilds in NumPy.
VecReal32 Taps() {
  VecReal32 h(kTaps);
  for (int k = 0; k < kTaps; ++k) h[k] = 0.01f * std::cos(0.05f * static_cast<float>(k - kTaps / 2));
  return h;
}

VecReal32 RealData() {
  VecReal32 x(kSamples);
  for (int i = 0; i < kSamples; ++i) x[i] = std::sin(0.001f * static_cast<float>(i));
  return x;
}

VecCplx32 ComplexData() {
  const VecReal32 re = RealData();
  VecCplx32 z(kSamples);
  for (int i = 0; i < kSamples; ++i) z[i] = {re[i], 0.5f * re[i]};
  return z;
}

void SFIRFilterReal(benchmark::State& state) {
  SFIRFilter filter(Taps());
  const VecReal32 x = RealData();
  VecReal32 y;
  for (auto _ : state) {
    filter.Apply(y, x, false);
    benchmark::DoNotOptimize(y[0]);
  }
}

void SFIRFilterComplex(benchmark::State& state) {
  SFIRFilter filter(Taps());
  const VecCplx32 x = ComplexData();
  VecCplx32 y;
  for (auto _ : state) {
    filter.Apply(y, x, false);
    benchmark::DoNotOptimize(y[0]);
  }
}

void FIRFilterReal(benchmark::State& state) {
  FIRFilter engine;
  const VecReal32 h = Taps(), x = RealData();
  VecReal32 y;
  for (auto _ : state) {
    engine.Apply(y, h, x, true);
    benchmark::DoNotOptimize(y[0]);
  }
}

void FIRFilterComplex(benchmark::State& state) {
  FIRFilter engine;
  const VecReal32 h = Taps();
  const VecCplx32 x = ComplexData();
  VecCplx32 y;
  for (auto _ : state) {
    engine.Apply(y, h, x, true);
    benchmark::DoNotOptimize(y[0]);
  }
}

}  // namespace

BENCHMARK(SFIRFilterReal)->Unit(benchmark::kMillisecond);
BENCHMARK(SFIRFilterComplex)->Unit(benchmark::kMillisecond);
BENCHMARK(FIRFilterReal)->Unit(benchmark::kMillisecond);
BENCHMARK(FIRFilterComplex)->Unit(benchmark::kMillisecond);
