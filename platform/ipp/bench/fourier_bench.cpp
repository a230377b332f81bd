// The layer's complex forward transforms (single and double precision,
// 1024 .. 1M points) beside a plain FFTW plan of the same size and rigor on
// the same aligned arrays, as ratios (layer / FFTW, 1 is no overhead). The
// fast hint is set beside FFTW_ESTIMATE, the accurate hint (once its
// measurement has finished) beside FFTW_MEASURE. Never run by CTest.
// Run: build/platform/ipp/bench/ipp_fourier_bench

#include "ipp/ipps.h"
#include "ipp/testing.h"
#include "fftw_plans.h"
#include "best_seconds.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using ipp_bench::BestSeconds;

// A plain FFTW plan of the rigor on the arrays (their contents kept), timed.
template <typename R, typename C>
double PlainFftw(C* x, C* y, int n, unsigned rigor, int runs) {
  using F = ipp_fft::Fftw<R>;
  auto* in = reinterpret_cast<typename F::Complex*>(x);
  auto* out = reinterpret_cast<typename F::Complex*>(y);
  std::vector<C> saved(x, x + n);
  typename F::Plan plan = F::C2C(n, in, out, FFTW_FORWARD, rigor);
  std::copy(saved.begin(), saved.end(), x);
  const double s = BestSeconds(runs, [&] { F::Run(plan, in, out); });
  F::Destroy(plan);
  return s;
}

// The layer's calls of the two precisions.
struct Single {
  using R = float;
  using C = Ipp32fc;
  using Spec = IppsDFTSpec_C_32fc;
  static const char* Name() { return "single"; }
  static C* Alloc(int n) { return ippsMalloc_32fc(n); }
  static void Init(Spec** s, int n, IppHintAlgorithm hint) { ippsDFTInitAlloc_C_32fc(s, n, IPP_FFT_NODIV_BY_ANY, hint); }
  static void Free(Spec* s) { ippsDFTFree_C_32fc(s); }
  static void Forward(const C* x, C* y, Spec* s) { ippsDFTFwd_CToC_32fc(x, y, s, nullptr); }
};

struct Double {
  using R = double;
  using C = Ipp64fc;
  using Spec = IppsDFTSpec_C_64fc;
  static const char* Name() { return "double"; }
  static C* Alloc(int n) { return ippsMalloc_64fc(n); }
  static void Init(Spec** s, int n, IppHintAlgorithm hint) { ippsDFTInitAlloc_C_64fc(s, n, IPP_FFT_NODIV_BY_ANY, hint); }
  static void Free(Spec* s) { ippsDFTFree_C_64fc(s); }
  static void Forward(const C* x, C* y, Spec* s) { ippsDFTFwd_CToC_64fc(x, y, s, nullptr); }
};

template <typename P>
void Compare(int n) {
  typename P::C* x = P::Alloc(n);
  typename P::C* y = P::Alloc(n);
  using Part = decltype(x[0].re);
  for (int i = 0; i < n; ++i) x[i] = {static_cast<Part>(std::sin(0.01 * i)), static_cast<Part>(std::cos(0.003 * i))};
  const int runs = std::max(2, (1 << 22) / n);
  for (IppHintAlgorithm hint : {ippAlgHintFast, ippAlgHintAccurate}) {
    typename P::Spec* spec = nullptr;
    P::Init(&spec, n, hint);
    for (int i = 0; i < 20; ++i) P::Forward(x, y, spec);  // enough runs to have it measured
    ipp_testing::WaitForPlanner(600000);
    const double layer = BestSeconds(runs, [&] { P::Forward(x, y, spec); });
    P::Free(spec);
    const unsigned rigor = hint == ippAlgHintAccurate ? FFTW_MEASURE : FFTW_ESTIMATE;
    const double plain = PlainFftw<typename P::R>(x, y, n, rigor, runs);
    std::printf("%-6s %8d %-9s layer %10.2f us  FFTW %10.2f us  ratio %.3f\n", P::Name(), n,
                hint == ippAlgHintAccurate ? "accurate" : "fast", layer * 1e6, plain * 1e6, layer / plain);
  }
  ippsFree(x);
  ippsFree(y);
}

}  // namespace

int main() {
  for (int n = 1024; n <= (1 << 20); n *= 4) {
    Compare<Single>(n);
    Compare<Double>(n);
  }
  return 0;
}
