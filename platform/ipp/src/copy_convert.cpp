#include "elementwise.h"
#include "ipp/ipps.h"


using ipp_detail::CheckArgs;
using ipp_detail::Copy;

namespace {

template <typename From, typename To>
IppStatus Convert(const From* src, To* dst, int len) {
  if (IppStatus st = CheckArgs(len, src, dst); st != ippStsNoErr) return st;
  for (int i = 0; i < len; ++i) dst[i] = static_cast<To>(src[i]);
  return ippStsNoErr;
}

template <typename R, typename C>
IppStatus RealToCplx(const R* re, const R* im, C* dst, int len) {
  if (IppStatus st = CheckArgs(len, re, dst); st != ippStsNoErr) return st;
  for (int i = 0; i < len; ++i) dst[i] = C{re[i], im ? im[i] : R(0)};
  return ippStsNoErr;
}

template <typename C, typename R, typename Part>
IppStatus ExtractPart(const C* src, R* dst, int len, Part part) {
  if (IppStatus st = CheckArgs(len, src, dst); st != ippStsNoErr) return st;
  for (int i = 0; i < len; ++i) dst[i] = part(src[i]);
  return ippStsNoErr;
}

constexpr auto kRe = [](auto c) { return c.re; };
constexpr auto kIm = [](auto c) { return c.im; };

}  // namespace

IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) { return Copy(pSrc, pDst, len); }
IppStatus ippsCopy_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len) { return Copy(pSrc, pDst, len); }
IppStatus ippsCopy_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, int len) { return Copy(pSrc, pDst, len); }
IppStatus ippsCopy_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len) { return Copy(pSrc, pDst, len); }

IppStatus ippsZero_8u(Ipp8u* pDst, int len) {
  if (IppStatus st = CheckArgs(len, pDst); st != ippStsNoErr) return st;
  std::memset(pDst, 0, static_cast<std::size_t>(len));
  return ippStsNoErr;
}

// The conversions between doubles and floats run in AVX lanes where the
// processor has them (four values an instruction instead of two); a value
// converts the same in any lanes.
__attribute__((target_clones("avx", "default"))) IppStatus ippsConvert_64f32f(const Ipp64f* pSrc, Ipp32f* pDst,
                                                                                int len) {
  return Convert(pSrc, pDst, len);
}
__attribute__((target_clones("avx", "default"))) IppStatus ippsConvert_32f64f(const Ipp32f* pSrc, Ipp64f* pDst,
                                                                                int len) {
  return Convert(pSrc, pDst, len);
}

IppStatus ippsRealToCplx_32f(const Ipp32f* pSrcRe, const Ipp32f* pSrcIm, Ipp32fc* pDst, int len) {
  return RealToCplx(pSrcRe, pSrcIm, pDst, len);
}
IppStatus ippsRealToCplx_64f(const Ipp64f* pSrcRe, const Ipp64f* pSrcIm, Ipp64fc* pDst, int len) {
  return RealToCplx(pSrcRe, pSrcIm, pDst, len);
}

IppStatus ippsReal_32fc(const Ipp32fc* pSrc, Ipp32f* pDstRe, int len) { return ExtractPart(pSrc, pDstRe, len, kRe); }
IppStatus ippsReal_64fc(const Ipp64fc* pSrc, Ipp64f* pDstRe, int len) { return ExtractPart(pSrc, pDstRe, len, kRe); }
IppStatus ippsImag_32fc(const Ipp32fc* pSrc, Ipp32f* pDstIm, int len) { return ExtractPart(pSrc, pDstIm, len, kIm); }
IppStatus ippsImag_64fc(const Ipp64fc* pSrc, Ipp64f* pDstIm, int len) { return ExtractPart(pSrc, pDstIm, len, kIm); }
