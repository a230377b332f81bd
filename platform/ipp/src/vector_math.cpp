/*
 * Applies elementary functions to arrays element by element, in single and double precision. Two
 * templates, for one and for two input arrays, check the arguments, loop and convert; the public
 * functions supply just the function to evaluate, mostly through a macro that defines both
 * precisions at once.
 */
#include "elementwise.h"
#include "ipp/ippvm.h"

#include <cmath>

using ipp_detail::CheckArgs;

namespace {

// Single precision is evaluated in double and rounded once.
template <typename T, typename F>
IppStatus Unary(const T* src, T* dst, int len, F f) {
  if (IppStatus st = CheckArgs(len, src, dst); st != ippStsNoErr) return st;
  // Each element is read before its slot is written, so dst may be src itself. The status tells
  // only about the arguments: Ln of 0 stores minus infinity and still returns ippStsNoErr.
  for (int i = 0; i < len; ++i) dst[i] = static_cast<T>(f(static_cast<double>(src[i])));
  return ippStsNoErr;
}

template <typename T, typename F>
IppStatus Binary(const T* src1, const T* src2, T* dst, int len, F f) {
  if (IppStatus st = CheckArgs(len, src1, src2, dst); st != ippStsNoErr) return st;
  for (int i = 0; i < len; ++i) dst[i] = static_cast<T>(f(static_cast<double>(src1[i]), static_cast<double>(src2[i])));
  return ippStsNoErr;
}

}  // namespace

// The lambda is needed because the std functions are overloaded and their bare names cannot be
// deduced as F; its double parameter selects the double overload for both precisions.
#define IPPVM_DEFINE_UNARY(name, function)                                                  \
  IppStatus ipps##name##_32f_A24(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {            \
    return Unary(pSrc, pDst, len, [](double x) { return function(x); });                    \
  }                                                                                         \
  IppStatus ipps##name##_64f_A53(const Ipp64f* pSrc, Ipp64f* pDst, Ipp32s len) {            \
    return Unary(pSrc, pDst, len, [](double x) { return function(x); });                    \
  }
IPPVM_DEFINE_UNARY(Cos, std::cos)
IPPVM_DEFINE_UNARY(Sin, std::sin)
IPPVM_DEFINE_UNARY(Atan, std::atan)
IPPVM_DEFINE_UNARY(Log10, std::log10)
IPPVM_DEFINE_UNARY(Ln, std::log)
IPPVM_DEFINE_UNARY(Exp, std::exp)
IPPVM_DEFINE_UNARY(Erf, std::erf)
#undef IPPVM_DEFINE_UNARY

IppStatus ippsAtan2_32f_A24(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, Ipp32s len) {
  // The first array is y and the second x, and the order matters: (1, -1) gives 3 pi / 4, while
  // the swapped pair gives -pi / 4.
  return Binary(pSrc1, pSrc2, pDst, len, [](double y, double x) { return std::atan2(y, x); });
}
IppStatus ippsAtan2_64f_A53(const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, Ipp32s len) {
  return Binary(pSrc1, pSrc2, pDst, len, [](double y, double x) { return std::atan2(y, x); });
}
IppStatus ippsPowx_32f_A24(const Ipp32f* pSrc1, const Ipp32f ConstValue, Ipp32f* pDst, Ipp32s len) {
  // The exponent is widened once, outside the loop, and keeps its single-precision value: 0.1f
  // does not become the double 0.1.
  const double p = ConstValue;
  return Unary(pSrc1, pDst, len, [p](double x) { return std::pow(x, p); });
}
IppStatus ippsPowx_64f_A53(const Ipp64f* pSrc1, const Ipp64f ConstValue, Ipp64f* pDst, Ipp32s len) {
  // A negative base with a finite, non-integer exponent yields NaN in that element, and the loop
  // goes on.
  return Unary(pSrc1, pDst, len, [ConstValue](double x) { return std::pow(x, ConstValue); });
}
