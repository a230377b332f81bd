/*
 * Combines byte arrays bit by bit with AND, OR or XOR, either into the second operand or into a
 * separate destination. Each public function only picks an operation and passes its arguments to
 * one of two loop templates, which check them first and return a failing status before any byte is
 * written.
 */
#include "elementwise.h"
#include "ipp/ipps.h"

using ipp_detail::CheckArgs;

namespace {

template <typename Op>
IppStatus InPlace(const Ipp8u* src, Ipp8u* srcDst, int len, Op op) {
  if (IppStatus st = CheckArgs(len, src, srcDst); st != ippStsNoErr) return st;
  // Operands widen to unsigned and the result, which cannot exceed 255, narrows back without loss:
  // 0xF0 ^ 0x3C gives 0xCC.
  for (int i = 0; i < len; ++i) srcDst[i] = static_cast<Ipp8u>(op(srcDst[i], src[i]));
  return ippStsNoErr;
}

template <typename Op>
IppStatus ToDestination(const Ipp8u* src1, const Ipp8u* src2, Ipp8u* dst, int len, Op op) {
  if (IppStatus st = CheckArgs(len, src1, src2, dst); st != ippStsNoErr) return st;
  // Both inputs at i are read before dst[i] is written, so dst may be the same array as src1 or
  // src2.
  for (int i = 0; i < len; ++i) dst[i] = static_cast<Ipp8u>(op(src1[i], src2[i]));
  return ippStsNoErr;
}

constexpr auto kAnd = [](unsigned a, unsigned b) { return a & b; };
constexpr auto kOr = [](unsigned a, unsigned b) { return a | b; };
constexpr auto kXor = [](unsigned a, unsigned b) { return a ^ b; };

}  // namespace

IppStatus ippsAnd_8u_I(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len) { return InPlace(pSrc, pSrcDst, len, kAnd); }
IppStatus ippsOr_8u_I(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len) { return InPlace(pSrc, pSrcDst, len, kOr); }
IppStatus ippsXor_8u_I(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len) { return InPlace(pSrc, pSrcDst, len, kXor); }
IppStatus ippsAnd_8u(const Ipp8u* pSrc1, const Ipp8u* pSrc2, Ipp8u* pDst, int len) {
  return ToDestination(pSrc1, pSrc2, pDst, len, kAnd);
}
IppStatus ippsOr_8u(const Ipp8u* pSrc1, const Ipp8u* pSrc2, Ipp8u* pDst, int len) {
  return ToDestination(pSrc1, pSrc2, pDst, len, kOr);
}
IppStatus ippsXor_8u(const Ipp8u* pSrc1, const Ipp8u* pSrc2, Ipp8u* pDst, int len) {
  return ToDestination(pSrc1, pSrc2, pDst, len, kXor);
}
