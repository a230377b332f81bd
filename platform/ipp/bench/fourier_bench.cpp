// Forward complex single-precision transforms of 1024 .. 65536 points: the
// layer's FFT and DFT specs against FFTW's own plan on aligned arrays.

#include "ipp/ipps.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <vector>

namespace {

std::vector<Ipp32fc> Signal(int n) {
  std::vector<Ipp32fc> x(n);
  for (int i = 0; i < n; ++i) x[i] = {static_cast<float>(i % 17) - 8.0f, static_cast<float>(i % 5) - 2.0f};
  return x;
}

int Order(int n) {
  int order = 0;
  while ((1 << order) < n) ++order;
  return order;
}

void LayerFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  IppsFFTSpec_C_32fc* spec = nullptr;
  ippsFFTInitAlloc_C_32fc(&spec, Order(n), IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
  int bytes = 0;
  ippsFFTGetBufSize_C_32fc(spec, &bytes);
  std::vector<Ipp8u> buffer(bytes);
  auto src = Signal(n);
  std::vector<Ipp32fc> dst(n);
  for (auto _ : state) {
    ippsFFTFwd_CToC_32fc(src.data(), dst.data(), spec, buffer.data());
    benchmark::DoNotOptimize(dst.data());
  }
  ippsFFTFree_C_32fc(spec);
  state.SetItemsProcessed(state.iterations() * n);
}

void LayerDft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  IppsDFTSpec_C_32fc* spec = nullptr;
  ippsDFTInitAlloc_C_32fc(&spec, n, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
  int bytes = 0;
  ippsDFTGetBufSize_C_32fc(spec, &bytes);
  std::vector<Ipp8u> buffer(bytes);
  auto src = Signal(n);
  std::vector<Ipp32fc> dst(n);
  for (auto _ : state) {
    ippsDFTFwd_CToC_32fc(src.data(), dst.data(), spec, buffer.data());
    benchmark::DoNotOptimize(dst.data());
  }
  ippsDFTFree_C_32fc(spec);
  state.SetItemsProcessed(state.iterations() * n);
}

void FftwPlan(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto* in = fftwf_alloc_complex(n);
  auto* out = fftwf_alloc_complex(n);
  fftwf_plan plan = fftwf_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
  const auto src = Signal(n);
  for (int i = 0; i < n; ++i) {
    in[i][0] = src[i].re;
    in[i][1] = src[i].im;
  }
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(LayerFft)->RangeMultiplier(2)->Range(1024, 65536);
BENCHMARK(LayerDft)->RangeMultiplier(2)->Range(1024, 65536);
BENCHMARK(FftwPlan)->RangeMultiplier(2)->Range(1024, 65536);
