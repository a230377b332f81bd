/*
 * Runs element-wise operations over float and double arrays, real or complex, and computes dot
 * products. The public functions are thin wrappers that fix an element type and pass their
 * pointers to a shared template: Map with one of the small lambdas, or a dedicated loop for
 * reversal, real square roots and dot products. The templates defined here run CheckArgs first and
 * return its status before touching an element.
 */
#include "elementwise.h"
#include "ipp/ipps.h"

#include <cmath>
#include <complex>

using namespace ipp_detail;

namespace {

// dst[i] = f(src[i]).
template <typename S, typename D, typename F>
IppStatus Map(const S* src, D* dst, int len, F f) {
  if (IppStatus st = CheckArgs(len, src, dst); st != ippStsNoErr) return st;
  // Element i is read before it is written and no other element is used, so src and dst may be the
  // same array, as the _I wrappers need.
  for (int i = 0; i < len; ++i) dst[i] = f(src[i]);
  return ippStsNoErr;
}

template <typename T>
IppStatus FlipInPlace(T* srcDst, int len) {
  if (IppStatus st = CheckArgs(len, srcDst); st != ippStsNoErr) return st;
  // The indices close in from both ends: for len 5 the pairs (0,4) and (1,3) are swapped and
  // element 2 stays.
  for (int i = 0, j = len - 1; i < j; ++i, --j) {
    const T t = srcDst[i];
    srcDst[i] = srcDst[j];
    srcDst[j] = t;
  }
  return ippStsNoErr;
}

// Reverses and conjugates in one pass: 1+2i, 3+4i becomes 3-4i, 1-2i. The arrays must be distinct,
// because writing dst[0] over src[0] would destroy the value the last step still has to read.
template <typename C>
IppStatus ConjFlip(const C* src, C* dst, int len) {
  if (IppStatus st = CheckArgs(len, src, dst); st != ippStsNoErr) return st;
  for (int i = 0; i < len; ++i) dst[i] = C{src[len - 1 - i].re, -src[len - 1 - i].im};
  return ippStsNoErr;
}

template <typename T>
IppStatus RealSqrt(const T* src, T* dst, int len) {
  if (IppStatus st = CheckArgs(len, src, dst); st != ippStsNoErr) return st;
  bool negative = false;
  for (int i = 0; i < len; ++i) {
    // The sign is tested before the store because src and dst may be one array. A negative element
    // does not stop the loop: its root is NaN, and the status is reported after the full pass.
    // -0.0 does not count as negative.
    negative = negative || src[i] < 0;
    dst[i] = std::sqrt(src[i]);
  }
  return negative ? ippStsSqrtNegArg : ippStsNoErr;
}

template <typename T, typename Acc>
IppStatus DotProd(const T* a, const T* b, int len, T* result) {
  if (IppStatus st = CheckArgs(len, a, b, result); st != ippStsNoErr) return st;
  Acc sum = 0;
  // For float inputs each product is exact in a double, and small terms survive large ones: 1e8 +
  // 1 - 1e8 gives 1, where a float sum would give 0.
  for (int i = 0; i < len; ++i) sum += static_cast<Acc>(a[i]) * b[i];
  *result = static_cast<T>(sum);
  return ippStsNoErr;
}

constexpr auto kConj = [](auto c) { return decltype(c){c.re, -c.im}; };
constexpr auto kAbs = [](auto x) { return std::fabs(x); };
constexpr auto kSqr = [](auto x) { return x * x; };
// hypot avoids overflow in the intermediate squares: the float pair 3e30, 4e30 gives 5e30, though
// its squares exceed the float range.
constexpr auto kMagnitude = [](auto c) { return std::hypot(c.re, c.im); };
// Takes the principal root, whose real part is not negative: -4+0i gives 0+2i.
constexpr auto kComplexSqrt = [](auto c) {
  const auto root = std::sqrt(std::complex<decltype(c.re)>(c.re, c.im));
  return decltype(c){root.real(), root.imag()};
};

}  // namespace

IppStatus ippsSet_32f(Ipp32f val, Ipp32f* pDst, int len) { return Set(val, pDst, len); }
IppStatus ippsSet_64f(Ipp64f val, Ipp64f* pDst, int len) { return Set(val, pDst, len); }
IppStatus ippsSet_32fc(Ipp32fc val, Ipp32fc* pDst, int len) { return Set(val, pDst, len); }
IppStatus ippsSet_64fc(Ipp64fc val, Ipp64fc* pDst, int len) { return Set(val, pDst, len); }

IppStatus ippsFlip_32f_I(Ipp32f* pSrcDst, int len) { return FlipInPlace(pSrcDst, len); }
IppStatus ippsFlip_64f_I(Ipp64f* pSrcDst, int len) { return FlipInPlace(pSrcDst, len); }
IppStatus ippsConjFlip_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, int len) { return ConjFlip(pSrc, pDst, len); }
IppStatus ippsConjFlip_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len) { return ConjFlip(pSrc, pDst, len); }
IppStatus ippsConj_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, int len) { return Map(pSrc, pDst, len, kConj); }
IppStatus ippsConj_32fc_I(Ipp32fc* pSrcDst, int len) { return Map(pSrcDst, pSrcDst, len, kConj); }
IppStatus ippsConj_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len) { return Map(pSrc, pDst, len, kConj); }

IppStatus ippsAbs_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) { return Map(pSrc, pDst, len, kAbs); }
IppStatus ippsAbs_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len) { return Map(pSrc, pDst, len, kAbs); }
IppStatus ippsAbs_32f_I(Ipp32f* pSrcDst, int len) { return Map(pSrcDst, pSrcDst, len, kAbs); }
IppStatus ippsAbs_64f_I(Ipp64f* pSrcDst, int len) { return Map(pSrcDst, pSrcDst, len, kAbs); }
IppStatus ippsMagnitude_32fc(const Ipp32fc* pSrc, Ipp32f* pDst, int len) { return Map(pSrc, pDst, len, kMagnitude); }
IppStatus ippsMagnitude_64fc(const Ipp64fc* pSrc, Ipp64f* pDst, int len) { return Map(pSrc, pDst, len, kMagnitude); }

IppStatus ippsSqr_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) { return Map(pSrc, pDst, len, kSqr); }
IppStatus ippsSqr_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len) { return Map(pSrc, pDst, len, kSqr); }
IppStatus ippsSqr_32f_I(Ipp32f* pSrcDst, int len) { return Map(pSrcDst, pSrcDst, len, kSqr); }
IppStatus ippsSqr_64f_I(Ipp64f* pSrcDst, int len) { return Map(pSrcDst, pSrcDst, len, kSqr); }
IppStatus ippsSqr_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, int len) { return Map(pSrc, pDst, len, kSqr); }
IppStatus ippsSqr_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len) { return Map(pSrc, pDst, len, kSqr); }

IppStatus ippsSqrt_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) { return RealSqrt(pSrc, pDst, len); }
IppStatus ippsSqrt_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len) { return RealSqrt(pSrc, pDst, len); }
IppStatus ippsSqrt_32f_I(Ipp32f* pSrcDst, int len) { return RealSqrt(pSrcDst, pSrcDst, len); }
IppStatus ippsSqrt_64f_I(Ipp64f* pSrcDst, int len) { return RealSqrt(pSrcDst, pSrcDst, len); }
// Complex roots go through Map, so a negative real part is ordinary input and does not raise
// ippStsSqrtNegArg.
IppStatus ippsSqrt_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, int len) { return Map(pSrc, pDst, len, kComplexSqrt); }
IppStatus ippsSqrt_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len) { return Map(pSrc, pDst, len, kComplexSqrt); }

IppStatus ippsDotProd_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, int len, Ipp32f* pDp) {
  return DotProd<Ipp32f, double>(pSrc1, pSrc2, len, pDp);
}
IppStatus ippsDotProd_64f(const Ipp64f* pSrc1, const Ipp64f* pSrc2, int len, Ipp64f* pDp) {
  return DotProd<Ipp64f, double>(pSrc1, pSrc2, len, pDp);
}
