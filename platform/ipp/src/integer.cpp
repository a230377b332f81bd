/*
 * Adds, subtracts, multiplies and sums 16- and 32-bit integers with saturation, and also copies,
 * fills and converts integer arrays. The element-wise arithmetic passes a lambda to ApplyVector or
 * ApplyConstant, which widen both operands to __int128, compute the exact result and let
 * ScaleSaturate bring it back to the element type. A positive scaleFactor divides by a power of
 * two, a negative one multiplies.
 */
#include "elementwise.h"
#include "ipp/ipps.h"

#include <limits>

using ipp_detail::CheckArgs;
using ipp_detail::Copy;
using ipp_detail::Set;

namespace {

// The exact result v scaled by 2^-scaleFactor (ties to even), then clamped to
// the range of T.
template <typename T>
T ScaleSaturate(__int128 v, int scaleFactor) {
  if (scaleFactor > 0) {
    // The cap keeps the shift below the 128-bit width. Values formed here stay within 2^62 in
    // magnitude, so a shift of 100 already rounds them to 0.
    const int shift = scaleFactor > 100 ? 100 : scaleFactor;
    const __int128 quotient = v >> shift;  // floor
    const __int128 remainder = v - (quotient << shift);
    const __int128 half = static_cast<__int128>(1) << (shift - 1);
    // The floor leaves a remainder that is never negative, so one rule serves both signs. With
    // shift 1, 5 has quotient 2, a tie on an even number, and stays 2; -5 has quotient -3, a tie
    // on an odd number, and becomes -2.
    v = quotient + ((remainder > half || (remainder == half && (quotient & 1))) ? 1 : 0);
  } else if (scaleFactor < 0 && v != 0) {
    // A shift of 64 pushes any nonzero v past the 32-bit range, so a larger one would clamp to the
    // same limit, and 2^62 times 2^64 still fits in __int128.
    const int shift = -scaleFactor > 64 ? 64 : -scaleFactor;
    v *= static_cast<__int128>(1) << shift;
  }
  if (v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
  if (v < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
  return static_cast<T>(v);
}

template <typename T, typename Op>
IppStatus ApplyVector(const T* src, T* srcDst, int len, int scaleFactor, Op op) {
  if (IppStatus st = CheckArgs(len, src, srcDst); st != ippStsNoErr) return st;
  // srcDst is the left operand, so kSub yields srcDst - src although src comes first in the
  // argument list.
  for (int i = 0; i < len; ++i) srcDst[i] = ScaleSaturate<T>(op(__int128{srcDst[i]}, __int128{src[i]}), scaleFactor);
  return ippStsNoErr;
}

template <typename T, typename Op>
IppStatus ApplyConstant(T val, T* srcDst, int len, int scaleFactor, Op op) {
  if (IppStatus st = CheckArgs(len, srcDst); st != ippStsNoErr) return st;
  for (int i = 0; i < len; ++i) srcDst[i] = ScaleSaturate<T>(op(__int128{srcDst[i]}, __int128{val}), scaleFactor);
  return ippStsNoErr;
}

template <typename T>
IppStatus Sum(const T* src, int len, T* sum, int scaleFactor) {
  if (IppStatus st = CheckArgs(len, src, sum); st != ippStsNoErr) return st;
  __int128 total = 0;
  // The running total is exact and is clamped only at the end, so 30000 + 30000 - 40000 in 16 bits
  // gives 20000.
  for (int i = 0; i < len; ++i) total += src[i];
  *sum = ScaleSaturate<T>(total, scaleFactor);
  return ippStsNoErr;
}

constexpr auto kAdd = [](__int128 a, __int128 b) { return a + b; };
constexpr auto kSub = [](__int128 a, __int128 b) { return a - b; };
constexpr auto kMul = [](__int128 a, __int128 b) { return a * b; };

}  // namespace

IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) { return Copy(pSrc, pDst, len); }
IppStatus ippsCopy_16s(const Ipp16s* pSrc, Ipp16s* pDst, int len) { return Copy(pSrc, pDst, len); }
IppStatus ippsSet_8u(Ipp8u val, Ipp8u* pDst, int len) { return Set(val, pDst, len); }
IppStatus ippsSet_16s(Ipp16s val, Ipp16s* pDst, int len) { return Set(val, pDst, len); }
IppStatus ippsSet_32s(Ipp32s val, Ipp32s* pDst, int len) { return Set(val, pDst, len); }

IppStatus ippsConvert_32s64f(const Ipp32s* pSrc, Ipp64f* pDst, int len) {
  if (IppStatus st = CheckArgs(len, pSrc, pDst); st != ippStsNoErr) return st;
  // A double holds every 32-bit integer exactly. The arrays must not share storage, since pDst[0]
  // spans the bytes of pSrc[0] and pSrc[1].
  for (int i = 0; i < len; ++i) pDst[i] = pSrc[i];
  return ippStsNoErr;
}

IppStatus ippsAdd_16s_I(const Ipp16s* pSrc, Ipp16s* pSrcDst, int len) { return ApplyVector(pSrc, pSrcDst, len, 0, kAdd); }
IppStatus ippsSub_16s_I(const Ipp16s* pSrc, Ipp16s* pSrcDst, int len) { return ApplyVector(pSrc, pSrcDst, len, 0, kSub); }
IppStatus ippsMul_16s_I(const Ipp16s* pSrc, Ipp16s* pSrcDst, int len) { return ApplyVector(pSrc, pSrcDst, len, 0, kMul); }
IppStatus ippsAddC_16s_I(Ipp16s val, Ipp16s* pSrcDst, int len) { return ApplyConstant(val, pSrcDst, len, 0, kAdd); }
IppStatus ippsSubC_16s_I(Ipp16s val, Ipp16s* pSrcDst, int len) { return ApplyConstant(val, pSrcDst, len, 0, kSub); }
IppStatus ippsMulC_16s_I(Ipp16s val, Ipp16s* pSrcDst, int len) { return ApplyConstant(val, pSrcDst, len, 0, kMul); }

IppStatus ippsAdd_32s_ISfs(const Ipp32s* pSrc, Ipp32s* pSrcDst, int len, int scaleFactor) {
  return ApplyVector(pSrc, pSrcDst, len, scaleFactor, kAdd);
}
IppStatus ippsSub_32s_ISfs(const Ipp32s* pSrc, Ipp32s* pSrcDst, int len, int scaleFactor) {
  return ApplyVector(pSrc, pSrcDst, len, scaleFactor, kSub);
}
// Scaling comes before clamping: 65536 * 65536 with scaleFactor 16 gives 65536, while scaleFactor
// 0 gives 2147483647.
IppStatus ippsMul_32s_ISfs(const Ipp32s* pSrc, Ipp32s* pSrcDst, int len, int scaleFactor) {
  return ApplyVector(pSrc, pSrcDst, len, scaleFactor, kMul);
}
IppStatus ippsAddC_32s_ISfs(Ipp32s val, Ipp32s* pSrcDst, int len, int scaleFactor) {
  return ApplyConstant(val, pSrcDst, len, scaleFactor, kAdd);
}
IppStatus ippsSubC_32s_ISfs(Ipp32s val, Ipp32s* pSrcDst, int len, int scaleFactor) {
  return ApplyConstant(val, pSrcDst, len, scaleFactor, kSub);
}

IppStatus ippsSum_16s_Sfs(const Ipp16s* pSrc, int len, Ipp16s* pSum, int scaleFactor) {
  return Sum(pSrc, len, pSum, scaleFactor);
}
// Summing 1, 2, 3, 4 with scaleFactor 2 gives 10 / 4 = 2.5, which rounds to 2.
IppStatus ippsSum_32s_Sfs(const Ipp32s* pSrc, int len, Ipp32s* pSum, int scaleFactor) {
  return Sum(pSrc, len, pSum, scaleFactor);
}
