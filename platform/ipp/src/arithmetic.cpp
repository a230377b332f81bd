#include "elementwise.h"
#include "ipp/ipps.h"

using namespace ipp_detail;

namespace {

template <typename T, typename Op>
IppStatus ApplyVector(const T* src, T* srcDst, int len, Op op) {
  if (IppStatus st = CheckArgs(len, src, srcDst); st != ippStsNoErr) return st;
  for (int i = 0; i < len; ++i) srcDst[i] = op(srcDst[i], src[i]);
  return ippStsNoErr;
}

template <typename T, typename Op>
IppStatus ApplyConstant(T val, T* srcDst, int len, Op op) {
  if (IppStatus st = CheckArgs(len, srcDst); st != ippStsNoErr) return st;
  for (int i = 0; i < len; ++i) srcDst[i] = op(srcDst[i], val);
  return ippStsNoErr;
}

template <typename T>
IppStatus DivideVector(const T* src, T* srcDst, int len) {
  bool zeroDivisor = false;
  IppStatus st = ApplyVector(src, srcDst, len, [&zeroDivisor](T a, T b) {
    zeroDivisor = zeroDivisor || IsZero(b);
    return a / b;
  });
  return (st == ippStsNoErr && zeroDivisor) ? ippStsDivByZero : st;
}

template <typename T>
IppStatus DivideConstant(T val, T* srcDst, int len) {
  if (IppStatus st = CheckArgs(len, srcDst); st != ippStsNoErr) return st;
  if (IsZero(val)) return ippStsDivByZeroErr;
  return ApplyConstant(val, srcDst, len, [](T a, T b) { return a / b; });
}

constexpr auto kAdd = [](auto a, auto b) { return a + b; };
constexpr auto kSub = [](auto a, auto b) { return a - b; };
constexpr auto kMul = [](auto a, auto b) { return a * b; };

}  // namespace

#define IPPS_DEFINE_ARITHMETIC(sfx, T)                                                                     \
  IppStatus ippsAdd_##sfx##_I(const T* pSrc, T* pSrcDst, int len) { return ApplyVector(pSrc, pSrcDst, len, kAdd); } \
  IppStatus ippsSub_##sfx##_I(const T* pSrc, T* pSrcDst, int len) { return ApplyVector(pSrc, pSrcDst, len, kSub); } \
  IppStatus ippsMul_##sfx##_I(const T* pSrc, T* pSrcDst, int len) { return ApplyVector(pSrc, pSrcDst, len, kMul); } \
  IppStatus ippsDiv_##sfx##_I(const T* pSrc, T* pSrcDst, int len) { return DivideVector(pSrc, pSrcDst, len); }      \
  IppStatus ippsAddC_##sfx##_I(T val, T* pSrcDst, int len) { return ApplyConstant(val, pSrcDst, len, kAdd); }       \
  IppStatus ippsSubC_##sfx##_I(T val, T* pSrcDst, int len) { return ApplyConstant(val, pSrcDst, len, kSub); }       \
  IppStatus ippsMulC_##sfx##_I(T val, T* pSrcDst, int len) { return ApplyConstant(val, pSrcDst, len, kMul); }       \
  IppStatus ippsDivC_##sfx##_I(T val, T* pSrcDst, int len) { return DivideConstant(val, pSrcDst, len); }

IPPS_DEFINE_ARITHMETIC(32f, Ipp32f)
IPPS_DEFINE_ARITHMETIC(64f, Ipp64f)
IPPS_DEFINE_ARITHMETIC(32fc, Ipp32fc)
IPPS_DEFINE_ARITHMETIC(64fc, Ipp64fc)
