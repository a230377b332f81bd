#pragma once

// One-dimensional signal operations. Every operation checks its pointers
// (ippStsNullPtrErr) and its length (ippStsSizeErr when len < 1) before it
// touches anything. In-place forms (_I) write their result over pSrcDst.

#include "ipp/ipptypes.h"

// Memory: blocks aligned to 64 bytes, uninitialised; null when len < 1 or
// the block cannot be had. ippsFree ignores null.
Ipp8u* ippsMalloc_8u(int len);
Ipp8s* ippsMalloc_8s(int len);
Ipp16s* ippsMalloc_16s(int len);
Ipp32s* ippsMalloc_32s(int len);
Ipp32f* ippsMalloc_32f(int len);
Ipp64f* ippsMalloc_64f(int len);
Ipp32fc* ippsMalloc_32fc(int len);
Ipp64fc* ippsMalloc_64fc(int len);
void ippsFree(void* ptr);

// Copy, set, convert.
IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);
IppStatus ippsCopy_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len);
IppStatus ippsCopy_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, int len);
IppStatus ippsCopy_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len);
IppStatus ippsZero_8u(Ipp8u* pDst, int len);
IppStatus ippsConvert_64f32f(const Ipp64f* pSrc, Ipp32f* pDst, int len);
IppStatus ippsConvert_32f64f(const Ipp32f* pSrc, Ipp64f* pDst, int len);
// A null pSrcIm gives imaginary parts of zero.
IppStatus ippsRealToCplx_32f(const Ipp32f* pSrcRe, const Ipp32f* pSrcIm, Ipp32fc* pDst, int len);
IppStatus ippsRealToCplx_64f(const Ipp64f* pSrcRe, const Ipp64f* pSrcIm, Ipp64fc* pDst, int len);
IppStatus ippsReal_32fc(const Ipp32fc* pSrc, Ipp32f* pDstRe, int len);
IppStatus ippsReal_64fc(const Ipp64fc* pSrc, Ipp64f* pDstRe, int len);
IppStatus ippsImag_32fc(const Ipp32fc* pSrc, Ipp32f* pDstIm, int len);
IppStatus ippsImag_64fc(const Ipp64fc* pSrc, Ipp64f* pDstIm, int len);

// Element-wise arithmetic in place: pSrcDst = pSrcDst (op) pSrc, or (op) val.
// Div with a zero divisor stores the IEEE quotient and returns the warning
// ippStsDivByZero; DivC with a zero constant returns ippStsDivByZeroErr and
// leaves pSrcDst unchanged.
#define IPPS_DECLARE_ARITHMETIC(sfx, T)                          \
  IppStatus ippsAdd_##sfx##_I(const T* pSrc, T* pSrcDst, int len); \
  IppStatus ippsSub_##sfx##_I(const T* pSrc, T* pSrcDst, int len); \
  IppStatus ippsMul_##sfx##_I(const T* pSrc, T* pSrcDst, int len); \
  IppStatus ippsDiv_##sfx##_I(const T* pSrc, T* pSrcDst, int len); \
  IppStatus ippsAddC_##sfx##_I(T val, T* pSrcDst, int len);        \
  IppStatus ippsSubC_##sfx##_I(T val, T* pSrcDst, int len);        \
  IppStatus ippsMulC_##sfx##_I(T val, T* pSrcDst, int len);        \
  IppStatus ippsDivC_##sfx##_I(T val, T* pSrcDst, int len);
IPPS_DECLARE_ARITHMETIC(32f, Ipp32f)
IPPS_DECLARE_ARITHMETIC(64f, Ipp64f)
IPPS_DECLARE_ARITHMETIC(32fc, Ipp32fc)
IPPS_DECLARE_ARITHMETIC(64fc, Ipp64fc)
#undef IPPS_DECLARE_ARITHMETIC

// Statistics. Extrema with index report the first occurrence. StdDev is the
// sample standard deviation (divided by len - 1) and needs len >= 2. The
// accurate hint accumulates single-precision data in double precision.
IppStatus ippsMax_32f(const Ipp32f* pSrc, int len, Ipp32f* pMax);
IppStatus ippsMax_64f(const Ipp64f* pSrc, int len, Ipp64f* pMax);
IppStatus ippsMin_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin);
IppStatus ippsMin_64f(const Ipp64f* pSrc, int len, Ipp64f* pMin);
IppStatus ippsMaxIndx_32f(const Ipp32f* pSrc, int len, Ipp32f* pMax, int* pIndx);
IppStatus ippsMaxIndx_64f(const Ipp64f* pSrc, int len, Ipp64f* pMax, int* pIndx);
IppStatus ippsMinIndx_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin, int* pIndx);
IppStatus ippsMinIndx_64f(const Ipp64f* pSrc, int len, Ipp64f* pMin, int* pIndx);
IppStatus ippsSum_32f(const Ipp32f* pSrc, int len, Ipp32f* pSum, IppHintAlgorithm hint);
IppStatus ippsSum_64f(const Ipp64f* pSrc, int len, Ipp64f* pSum);
IppStatus ippsSum_32fc(const Ipp32fc* pSrc, int len, Ipp32fc* pSum, IppHintAlgorithm hint);
IppStatus ippsSum_64fc(const Ipp64fc* pSrc, int len, Ipp64fc* pSum);
IppStatus ippsMean_32f(const Ipp32f* pSrc, int len, Ipp32f* pMean, IppHintAlgorithm hint);
IppStatus ippsMean_64f(const Ipp64f* pSrc, int len, Ipp64f* pMean);
IppStatus ippsMean_32fc(const Ipp32fc* pSrc, int len, Ipp32fc* pMean, IppHintAlgorithm hint);
IppStatus ippsMean_64fc(const Ipp64fc* pSrc, int len, Ipp64fc* pMean);
IppStatus ippsStdDev_32f(const Ipp32f* pSrc, int len, Ipp32f* pStdDev, IppHintAlgorithm hint);
IppStatus ippsStdDev_64f(const Ipp64f* pSrc, int len, Ipp64f* pStdDev);

// Integer and byte vectors. Integer results that do not fit the element type
// saturate to its range; the _Sfs forms divide the exact result by
// 2^scaleFactor (rounding to nearest, ties to even) before saturating, and
// multiply by 2^-scaleFactor for a negative factor.
IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len);
IppStatus ippsCopy_16s(const Ipp16s* pSrc, Ipp16s* pDst, int len);
IppStatus ippsSet_8u(Ipp8u val, Ipp8u* pDst, int len);
IppStatus ippsSet_16s(Ipp16s val, Ipp16s* pDst, int len);
IppStatus ippsSet_32s(Ipp32s val, Ipp32s* pDst, int len);
IppStatus ippsConvert_32s64f(const Ipp32s* pSrc, Ipp64f* pDst, int len);
IppStatus ippsAdd_16s_I(const Ipp16s* pSrc, Ipp16s* pSrcDst, int len);
IppStatus ippsSub_16s_I(const Ipp16s* pSrc, Ipp16s* pSrcDst, int len);
IppStatus ippsMul_16s_I(const Ipp16s* pSrc, Ipp16s* pSrcDst, int len);
IppStatus ippsAddC_16s_I(Ipp16s val, Ipp16s* pSrcDst, int len);
IppStatus ippsSubC_16s_I(Ipp16s val, Ipp16s* pSrcDst, int len);
IppStatus ippsMulC_16s_I(Ipp16s val, Ipp16s* pSrcDst, int len);
IppStatus ippsAdd_32s_ISfs(const Ipp32s* pSrc, Ipp32s* pSrcDst, int len, int scaleFactor);
IppStatus ippsSub_32s_ISfs(const Ipp32s* pSrc, Ipp32s* pSrcDst, int len, int scaleFactor);
IppStatus ippsMul_32s_ISfs(const Ipp32s* pSrc, Ipp32s* pSrcDst, int len, int scaleFactor);
IppStatus ippsAddC_32s_ISfs(Ipp32s val, Ipp32s* pSrcDst, int len, int scaleFactor);
IppStatus ippsSubC_32s_ISfs(Ipp32s val, Ipp32s* pSrcDst, int len, int scaleFactor);
IppStatus ippsMax_16s(const Ipp16s* pSrc, int len, Ipp16s* pMax);
IppStatus ippsMin_16s(const Ipp16s* pSrc, int len, Ipp16s* pMin);
IppStatus ippsMax_32s(const Ipp32s* pSrc, int len, Ipp32s* pMax);
IppStatus ippsMin_32s(const Ipp32s* pSrc, int len, Ipp32s* pMin);
IppStatus ippsMaxIndx_16s(const Ipp16s* pSrc, int len, Ipp16s* pMax, int* pIndx);
IppStatus ippsMinIndx_16s(const Ipp16s* pSrc, int len, Ipp16s* pMin, int* pIndx);
IppStatus ippsMaxIndx_32s(const Ipp32s* pSrc, int len, Ipp32s* pMax, int* pIndx);
IppStatus ippsMinIndx_32s(const Ipp32s* pSrc, int len, Ipp32s* pMin, int* pIndx);
IppStatus ippsSum_16s_Sfs(const Ipp16s* pSrc, int len, Ipp16s* pSum, int scaleFactor);
IppStatus ippsSum_32s_Sfs(const Ipp32s* pSrc, int len, Ipp32s* pSum, int scaleFactor);

// Bytewise logic: in place (pSrcDst = pSrcDst op pSrc) or pDst = pSrc1 op pSrc2.
IppStatus ippsAnd_8u_I(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len);
IppStatus ippsOr_8u_I(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len);
IppStatus ippsXor_8u_I(const Ipp8u* pSrc, Ipp8u* pSrcDst, int len);
IppStatus ippsAnd_8u(const Ipp8u* pSrc1, const Ipp8u* pSrc2, Ipp8u* pDst, int len);
IppStatus ippsOr_8u(const Ipp8u* pSrc1, const Ipp8u* pSrc2, Ipp8u* pDst, int len);
IppStatus ippsXor_8u(const Ipp8u* pSrc1, const Ipp8u* pSrc2, Ipp8u* pDst, int len);

// Floating-point element operations.
IppStatus ippsSet_32f(Ipp32f val, Ipp32f* pDst, int len);
IppStatus ippsSet_64f(Ipp64f val, Ipp64f* pDst, int len);
IppStatus ippsSet_32fc(Ipp32fc val, Ipp32fc* pDst, int len);
IppStatus ippsSet_64fc(Ipp64fc val, Ipp64fc* pDst, int len);
IppStatus ippsFlip_32f_I(Ipp32f* pSrcDst, int len);
IppStatus ippsFlip_64f_I(Ipp64f* pSrcDst, int len);
IppStatus ippsConjFlip_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, int len);  // pDst[k] = conj(pSrc[len-1-k])
IppStatus ippsConjFlip_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len);
IppStatus ippsConj_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, int len);
IppStatus ippsConj_32fc_I(Ipp32fc* pSrcDst, int len);
IppStatus ippsConj_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len);
IppStatus ippsAbs_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);
IppStatus ippsAbs_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len);
IppStatus ippsAbs_32f_I(Ipp32f* pSrcDst, int len);
IppStatus ippsAbs_64f_I(Ipp64f* pSrcDst, int len);
IppStatus ippsMagnitude_32fc(const Ipp32fc* pSrc, Ipp32f* pDst, int len);
IppStatus ippsMagnitude_64fc(const Ipp64fc* pSrc, Ipp64f* pDst, int len);
IppStatus ippsSqr_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);
IppStatus ippsSqr_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len);
IppStatus ippsSqr_32f_I(Ipp32f* pSrcDst, int len);
IppStatus ippsSqr_64f_I(Ipp64f* pSrcDst, int len);
IppStatus ippsSqr_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, int len);
IppStatus ippsSqr_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len);
// A negative real argument gives NaN and the warning ippStsSqrtNegArg; the
// complex forms give the principal root.
IppStatus ippsSqrt_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);
IppStatus ippsSqrt_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len);
IppStatus ippsSqrt_32f_I(Ipp32f* pSrcDst, int len);
IppStatus ippsSqrt_64f_I(Ipp64f* pSrcDst, int len);
IppStatus ippsSqrt_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, int len);
IppStatus ippsSqrt_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, int len);
// Single precision accumulates in double.
IppStatus ippsDotProd_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, int len, Ipp32f* pDp);
IppStatus ippsDotProd_64f(const Ipp64f* pSrc1, const Ipp64f* pSrc2, int len, Ipp64f* pDp);

// FIR prototypes by the window method: the ideal response (sinc terms centred
// on (tapsLen - 1) / 2, frequencies relative to the sampling rate, 0 < f <
// 0.5) times the window. With doNormal the taps are scaled to unit gain at 0
// (low pass), at half the sampling rate (high pass) or at the centre of the
// band (band pass). Refused with ippStsSizeErr (nothing written): tapsLen
// below 5, a frequency outside (0, 0.5), a band with low >= high.
IppStatus ippsFIRGenLowpass_64f(Ipp64f rFreq, Ipp64f* taps, int tapsLen, IppWinType winType, IppBool doNormal);
IppStatus ippsFIRGenHighpass_64f(Ipp64f rFreq, Ipp64f* taps, int tapsLen, IppWinType winType, IppBool doNormal);
IppStatus ippsFIRGenBandpass_64f(Ipp64f rLowFreq, Ipp64f rHighFreq, Ipp64f* taps, int tapsLen, IppWinType winType,
                                 IppBool doNormal);

// Single-rate FIR filters with a delay line kept in an opaque state:
// y[n] = sum taps[k] x[n - k], continuing from the inputs of earlier calls.
// The delay line holds tapsLen values, the most recent past input first
// (x[-1], x[-2], ...); its last value is not used by the filter. A null
// pDlyLine at initialisation starts from zeros. ippsFIR_32f may be given the
// same array as pSrc and pDst. States are released with ippsFIRFree_32f.
struct IppsFIRState_32f;
IppStatus ippsFIRInitAlloc_32f(IppsFIRState_32f** ppState, const Ipp32f* pTaps, int tapsLen, const Ipp32f* pDlyLine);
IppStatus ippsFIRFree_32f(IppsFIRState_32f* pState);
IppStatus ippsFIR_32f(const Ipp32f* pSrc, Ipp32f* pDst, int numIters, IppsFIRState_32f* pState);
IppStatus ippsFIR_32f_I(Ipp32f* pSrcDst, int numIters, IppsFIRState_32f* pState);
IppStatus ippsFIRGetDlyLine_32f(const IppsFIRState_32f* pState, Ipp32f* pDlyLine);
IppStatus ippsFIRSetDlyLine_32f(IppsFIRState_32f* pState, const Ipp32f* pDlyLine);

// Polyphase resampling with a Kaiser-windowed sinc low pass of our own design
// (cut-off rollf times the lower of the two Nyquist frequencies, Kaiser shape
// parameter alpha used as beta). Times are in input samples relative to pSrc:
// the output samples are the input's band-limited values at the times *pTime,
// *pTime + step, ... while below *pTime + len (step inRate / outRate, or
// 1 / factor); *pTime then holds the time of the next output and *pOutlen the
// count produced. Output k reads pSrc from its time - history to its time +
// history: the caller supplies that much input on either side. Every output
// is scaled by norm.
//
// Fixed ratio: the filter spans len input samples (history len / 2); a table
// per output phase is built at initialisation (a start time off that grid of
// phases is served by the filter itself). Arbitrary factor: the filter
// spans window input samples (window / factor below a factor of 1); it is
// designed as the filter and its slope at nStep points per sample of the
// filter, between which it is interpolated by cubic Hermite polynomials. The
// initialisation tabulates that at 512 points per sample (nStep if more), so
// that a call evaluates no filter: from a factor of 1 up as the taps of each
// of those output phases, an output between two phases interpolated linearly
// between their results; below 1 tap by tap, linearly between table points.
// Refused with ippStsSizeErr: rates, len, window or nStep below 1, a roll-off
// outside (0, 1], a factor not above 0 (nothing written). The hint is
// accepted and ignored: there is one design.
struct IppsResamplingPolyphase_32f;
struct IppsResamplingPolyphaseFixed_32f;
IppStatus ippsResamplePolyphaseFixedInitAlloc_32f(IppsResamplingPolyphaseFixed_32f** pState, int inRate, int outRate,
                                                  int len, Ipp32f rollf, Ipp32f alpha, IppHintAlgorithm hint);
IppStatus ippsResamplePolyphaseFixed_32f(const IppsResamplingPolyphaseFixed_32f* pState, const Ipp32f* pSrc, int len,
                                         Ipp32f* pDst, Ipp32f norm, Ipp64f* pTime, int* pOutlen);
IppStatus ippsResamplePolyphaseFixedFree_32f(IppsResamplingPolyphaseFixed_32f* pState);
IppStatus ippsResamplePolyphaseInitAlloc_32f(IppsResamplingPolyphase_32f** pState, Ipp32f window, int nStep,
                                             Ipp32f rollf, Ipp32f alpha, IppHintAlgorithm hint);
IppStatus ippsResamplePolyphase_32f(const IppsResamplingPolyphase_32f* pState, const Ipp32f* pSrc, int len,
                                    Ipp32f* pDst, Ipp64f factor, Ipp32f norm, Ipp64f* pTime, int* pOutlen);
IppStatus ippsResamplePolyphaseFree_32f(IppsResamplingPolyphase_32f* pState);

#include "ipp/ippsft.h"
