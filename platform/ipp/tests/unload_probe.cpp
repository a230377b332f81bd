// A library that carries the transforms, loaded and unloaded by the unload
// tests (unload_test.cpp):
//   ProbeTransform(n, doublePrecision, re, im) writes the forward discrete
//   Fourier transform of e^(i 2 pi 5 j / n), j = 0..n-1, to re and im and
//   returns 0, else 1.

#include "ipp/ipps.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kToneBin = 5;

template <typename Complex, typename Spec, typename Init, typename Forward, typename Free>
int Transform(int n, double* re, double* im, Init init, Forward forward, Free release) {
  std::vector<Complex> x(n), y(n);
  for (int j = 0; j < n; ++j) {
    const double a = 2 * M_PI * static_cast<double>((static_cast<long long>(kToneBin) * j) % n) / n;
    x[j] = {static_cast<decltype(x[j].re)>(std::cos(a)), static_cast<decltype(x[j].im)>(std::sin(a))};
  }
  Spec* spec = nullptr;
  if (init(&spec, n, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone) != ippStsNoErr) return 1;
  const bool ok = forward(x.data(), y.data(), spec, nullptr) == ippStsNoErr;
  release(spec);
  if (!ok) return 1;
  for (int k = 0; k < n; ++k) {
    re[k] = y[k].re;
    im[k] = y[k].im;
  }
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ProbeTransform(int n, int doublePrecision, double* re,
                                                                      double* im) {
  if (n < 1 || re == nullptr || im == nullptr) return 1;
  if (doublePrecision)
    return Transform<Ipp64fc, IppsDFTSpec_C_64fc>(n, re, im, ippsDFTInitAlloc_C_64fc, ippsDFTFwd_CToC_64fc,
                                                  ippsDFTFree_C_64fc);
  return Transform<Ipp32fc, IppsDFTSpec_C_32fc>(n, re, im, ippsDFTInitAlloc_C_32fc, ippsDFTFwd_CToC_32fc,
                                                ippsDFTFree_C_32fc);
}
