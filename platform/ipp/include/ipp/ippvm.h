#pragma once

// Vector mathematics: element functions to the accuracy their suffix names
// (A24: single precision, A53: double precision). Arguments are checked as in
// ipps.h; values outside a function's domain give the C library's result
// (NaN, or minus infinity for a logarithm of zero).

#include "ipp/ipptypes.h"

#define IPPVM_DECLARE_UNARY(name)                                           \
  IppStatus ipps##name##_32f_A24(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len); \
  IppStatus ipps##name##_64f_A53(const Ipp64f* pSrc, Ipp64f* pDst, Ipp32s len);
IPPVM_DECLARE_UNARY(Cos)
IPPVM_DECLARE_UNARY(Sin)
IPPVM_DECLARE_UNARY(Atan)
IPPVM_DECLARE_UNARY(Log10)
IPPVM_DECLARE_UNARY(Ln)
IPPVM_DECLARE_UNARY(Exp)
IPPVM_DECLARE_UNARY(Erf)
#undef IPPVM_DECLARE_UNARY

// pDst = atan2(pSrc1, pSrc2): pSrc1 the ordinate, pSrc2 the abscissa.
IppStatus ippsAtan2_32f_A24(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, Ipp32s len);
IppStatus ippsAtan2_64f_A53(const Ipp64f* pSrc1, const Ipp64f* pSrc2, Ipp64f* pDst, Ipp32s len);
// pDst = pSrc1 ^ ConstValue.
IppStatus ippsPowx_32f_A24(const Ipp32f* pSrc1, const Ipp32f ConstValue, Ipp32f* pDst, Ipp32s len);
IppStatus ippsPowx_64f_A53(const Ipp64f* pSrc1, const Ipp64f ConstValue, Ipp64f* pDst, Ipp32s len);
