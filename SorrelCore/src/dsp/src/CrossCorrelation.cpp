#include "CrossCorrelation.h"

#include "sorrel/FT.h"
#include "sorrel/MathUtils.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal64.h"

#include "ipp/ipps.h"

#include <type_traits>

namespace Sorrel {

namespace {

// The sequence widened into a zero-padded block of n elements.
template <typename Block, typename T>
void Pad(Block& block, const T* x, int len, int n) {
  block.Resize(n);
  block.SetZero();
  for (int i = 0; i < len; ++i) {
    if constexpr (std::is_same_v<T, float>)
      block[i] = x[i];
    else
      block[i] = {x[i].re, x[i].im};
  }
}

// c = a (*) b over a transform long enough that no lag wraps, then the lags
// copied out in order.
template <typename Block, typename T>
void Correlate(const T* a, int la, const T* b, int lb, T* out, int offset) {
  const int n = MathUtils::NextPowOf2(la + lb - 1);
  FT ft(IPP_FFT_DIV_INV_BY_N, SorrelAlgHintNone);
  Block x, y;
  VecCplx64 spectrumA, spectrumB;
  Pad(x, a, la, n);
  ft.Forward(spectrumA, x);
  Pad(y, b, lb, n);
  ft.Forward(spectrumB, y);
  for (int k = 0; k < n; ++k) {
    const Cplx64 p = spectrumA[k], q = spectrumB[k];
    spectrumA[k] = {p.re * q.re + p.im * q.im, p.im * q.re - p.re * q.im};  // p conj(q)
  }
  ft.Inverse(x, spectrumA);
  for (int lag = -(lb - 1); lag <= la - 1; ++lag) {
    const auto c = x[lag < 0 ? lag + n : lag];
    if constexpr (std::is_same_v<T, float>)
      out[offset + lag] = static_cast<float>(c);
    else
      out[offset + lag] = {static_cast<float>(c.re), static_cast<float>(c.im)};
  }
}

}  // namespace

void CorrelateBySpectrum(const float* a, int la, const float* b, int lb, float* out, int offset) {
  Correlate<VecReal64>(a, la, b, lb, out, offset);
}
void CorrelateBySpectrum(const Cplx32* a, int la, const Cplx32* b, int lb, Cplx32* out, int offset) {
  Correlate<VecCplx64>(a, la, b, lb, out, offset);
}

}  // namespace Sorrel
