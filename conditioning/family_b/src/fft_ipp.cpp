// fspFftIpp over the platform's split-complex single-precision FFT, with
// one cached plan of the last size.

#include "conditioning/fft_ipp.h"

#include "ipp/ipps.h"

#include <mutex>

namespace fsp {

namespace {

constexpr int kLargestOrder = 24;

// Invariant: with a plan, the buffer belongs to its 2^order points.
struct PlanCache {
  std::mutex lock;
  int order = 0;  // 0 = no plan
  IppsFFTSpec_C_32f* spec = nullptr;
  // The transform's 2^order complex points, transformed in place: the real
  // parts first for the forward transform, the imaginary parts first for
  // the inverse (the platform runs the inverse on the swapped parts, so
  // either way the arrays lie as its plan wants them: no copy is made, and
  // the transform needs no work buffer).
  Ipp32f* data = nullptr;

  // Releases the plan and its buffer and forgets them, so that nothing is
  // released twice; false when the platform refused to release the plan.
  bool Release() {
    bool ok = true;
    if (spec != nullptr) ok = ippsFFTFree_C_32f(spec) == ippStsNoErr;
    ippsFree(data);
    Forget();
    return ok;
  }

  bool Make(int newOrder) {
    const int n = 1 << newOrder;
    if (ippsFFTInitAlloc_C_32f(&spec, newOrder, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate) != ippStsNoErr) {
      Release();
      return false;
    }
    data = ippsMalloc_32f(2 * n);
    if (data == nullptr) {
      Release();
      return false;
    }
    order = newOrder;
    return true;
  }

  // The library may be unloaded and loaded again (a module released and
  // imported anew): the plan and its buffer go with it.
  ~PlanCache() { Release(); }

  void Forget() {
    order = 0;
    spec = nullptr;
    data = nullptr;
  }
};

PlanCache cache;

// The order of a power of two from 2 to 2^24, else 0.
int OrderOf(long long n) {
  if (n < 2 || n > (1LL << kLargestOrder) || (n & (n - 1)) != 0) return 0;
  int order = 0;
  while ((1LL << order) < n) ++order;
  return order;
}

// out[i] = in[i] * factor, each value widened (exactly) before the product;
// in AVX lanes where the processor has them, four values an instruction,
// each rounded as in the plain loop: the same results to the bit.
__attribute__((target_clones("avx", "default"))) void WidenScaled(const float* __restrict in,
                                                                  double* __restrict out, int count,
                                                                  double factor) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<double>(in[i]) * factor;
}

}  // namespace

int32_t fspFftIpp(int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm) {
  if (inRe == nullptr || inIm == nullptr || outRe == nullptr || outIm == nullptr) return -1;
  const long long size = n < 0 ? -static_cast<long long>(n) : n;
  const bool inverse = n < 0;
  std::lock_guard<std::mutex> guard(cache.lock);
  if (cache.order == 0 || size != (1LL << cache.order)) {
    if (!cache.Release()) return -1;
    const int order = OrderOf(size);
    if (order == 0 || !cache.Make(order)) return -1;
  }
  const int count = static_cast<int>(size);
  Ipp32f* const re = inverse ? cache.data + count : cache.data;
  Ipp32f* const im = inverse ? cache.data : cache.data + count;
  ippsConvert_64f32f(inRe, re, count);
  ippsConvert_64f32f(inIm, im, count);
  const IppStatus status = inverse ? ippsFFTInv_CToC_32f(re, im, re, im, cache.spec, nullptr)
                                   : ippsFFTFwd_CToC_32f(re, im, re, im, cache.spec, nullptr);
  if (status != ippStsNoErr) return -1;
  // The framework's forward transform is divided by N, its inverse unscaled.
  // N is a power of two, so the division is exact: done in double while the
  // result is widened, it costs no pass of its own and no float underflow.
  if (inverse) {
    ippsConvert_32f64f(re, outRe, count);
    ippsConvert_32f64f(im, outIm, count);
  } else {
    const double factor = 1.0 / static_cast<double>(count);
    WidenScaled(re, outRe, count, factor);
    WidenScaled(im, outIm, count, factor);
  }
  return 0;
}

int32_t fspFftIppInPlace(int32_t n, double* re, double* im) { return fspFftIpp(n, re, im, re, im); }

}  // namespace fsp
