#pragma once

// Fourier transforms: fixed-length plans ("set-ups") for complex and real data
// in single and double precision. A transform set-up is made once by an InitAlloc call
// and then runs any number of transforms, from any number of threads at once
// (each with its own work buffer). Data may have any alignment; source and
// destination may be the same block (the transform then runs in place) or
// overlap otherwise. The accurate hint asks for plans measured on this
// machine (see fftw_plans.h); the first transforms of a new size may run an
// estimated plan while the measurement runs in the background.
//
// Scaling flags: the forward transform is X[k] = sum x[j] e^(-i 2 pi j k / n)
// and the inverse x[j] = sum X[k] e^(+i 2 pi j k / n), then divided as the
// flag says.
//
// Real transforms use the CCS layout: the n/2 + 1 bins 0 .. n/2 of the
// conjugate-symmetric spectrum as consecutive real and imaginary parts,
// 2 (n/2 + 1) numbers in all: n + 2 for even n, n + 1 for odd n (the imaginary parts of bin 0 and, for even n, of bin
// n/2 are zero). The inverse reads only those bins and ignores the imaginary
// parts of bin 0 and of bin n/2 for even n.
//
// Work buffers: GetBufSize reports the bytes a transform may need. Only the
// real inverse uses the buffer (for a copy of its input); with a null buffer
// no transform allocates, except a real inverse whose destination overlaps
// its source.

#include "ipp/ipptypes.h"

enum {
  IPP_FFT_DIV_FWD_BY_N = 1,
  IPP_FFT_DIV_INV_BY_N = 2,
  IPP_FFT_DIV_BY_SQRTN = 4,
  IPP_FFT_NODIV_BY_ANY = 8,
};

struct IppsFFTSpec_C_32fc;
struct IppsFFTSpec_C_32f;
struct IppsDFTSpec_C_32fc;
struct IppsDFTSpec_R_32f;
struct IppsDFTSpec_C_64fc;
struct IppsDFTSpec_R_64f;

// Power-of-two complex transform of 2^order points, 0 <= order <= 27.
IppStatus ippsFFTInitAlloc_C_32fc(IppsFFTSpec_C_32fc** ppSpec, int order, int flag, IppHintAlgorithm hint);
IppStatus ippsFFTFree_C_32fc(IppsFFTSpec_C_32fc* pSpec);
IppStatus ippsFFTGetBufSize_C_32fc(const IppsFFTSpec_C_32fc* pSpec, int* pSize);
IppStatus ippsFFTFwd_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, const IppsFFTSpec_C_32fc* pSpec, Ipp8u* pBuffer);
IppStatus ippsFFTInv_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, const IppsFFTSpec_C_32fc* pSpec, Ipp8u* pBuffer);

// The same on split complex data: real and imaginary parts in separate
// arrays. Outputs that overlap the inputs (the same arrays among them) go
// through a copy of the input in the work buffer (its 2 * 2^order floats);
// without a buffer such a call allocates one for itself.
IppStatus ippsFFTInitAlloc_C_32f(IppsFFTSpec_C_32f** ppSpec, int order, int flag, IppHintAlgorithm hint);
IppStatus ippsFFTFree_C_32f(IppsFFTSpec_C_32f* pSpec);
IppStatus ippsFFTGetBufSize_C_32f(const IppsFFTSpec_C_32f* pSpec, int* pSize);
IppStatus ippsFFTFwd_CToC_32f(const Ipp32f* pSrcRe, const Ipp32f* pSrcIm, Ipp32f* pDstRe, Ipp32f* pDstIm,
                              const IppsFFTSpec_C_32f* pSpec, Ipp8u* pBuffer);
IppStatus ippsFFTInv_CToC_32f(const Ipp32f* pSrcRe, const Ipp32f* pSrcIm, Ipp32f* pDstRe, Ipp32f* pDstIm,
                              const IppsFFTSpec_C_32f* pSpec, Ipp8u* pBuffer);

// Transforms of any length n >= 1.
IppStatus ippsDFTInitAlloc_C_32fc(IppsDFTSpec_C_32fc** ppSpec, int length, int flag, IppHintAlgorithm hint);
IppStatus ippsDFTInitAlloc_R_32f(IppsDFTSpec_R_32f** ppSpec, int length, int flag, IppHintAlgorithm hint);
IppStatus ippsDFTInitAlloc_C_64fc(IppsDFTSpec_C_64fc** ppSpec, int length, int flag, IppHintAlgorithm hint);
IppStatus ippsDFTInitAlloc_R_64f(IppsDFTSpec_R_64f** ppSpec, int length, int flag, IppHintAlgorithm hint);
IppStatus ippsDFTFree_C_32fc(IppsDFTSpec_C_32fc* pSpec);
IppStatus ippsDFTFree_R_32f(IppsDFTSpec_R_32f* pSpec);
IppStatus ippsDFTFree_C_64fc(IppsDFTSpec_C_64fc* pSpec);
IppStatus ippsDFTFree_R_64f(IppsDFTSpec_R_64f* pSpec);
IppStatus ippsDFTGetBufSize_C_32fc(const IppsDFTSpec_C_32fc* pSpec, int* pSize);
IppStatus ippsDFTGetBufSize_R_32f(const IppsDFTSpec_R_32f* pSpec, int* pSize);
IppStatus ippsDFTGetBufSize_C_64fc(const IppsDFTSpec_C_64fc* pSpec, int* pSize);
IppStatus ippsDFTGetBufSize_R_64f(const IppsDFTSpec_R_64f* pSpec, int* pSize);
IppStatus ippsDFTFwd_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, const IppsDFTSpec_C_32fc* pSpec, Ipp8u* pBuffer);
IppStatus ippsDFTInv_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, const IppsDFTSpec_C_32fc* pSpec, Ipp8u* pBuffer);
IppStatus ippsDFTFwd_CToC_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, const IppsDFTSpec_C_64fc* pSpec, Ipp8u* pBuffer);
IppStatus ippsDFTInv_CToC_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, const IppsDFTSpec_C_64fc* pSpec, Ipp8u* pBuffer);
// pDst holds the 2 (n/2 + 1) numbers of the CCS layout.
IppStatus ippsDFTFwd_RToCCS_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsDFTSpec_R_32f* pSpec, Ipp8u* pBuffer);
IppStatus ippsDFTFwd_RToCCS_64f(const Ipp64f* pSrc, Ipp64f* pDst, const IppsDFTSpec_R_64f* pSpec, Ipp8u* pBuffer);
IppStatus ippsDFTInv_CCSToR_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsDFTSpec_R_32f* pSpec, Ipp8u* pBuffer);
IppStatus ippsDFTInv_CCSToR_64f(const Ipp64f* pSrc, Ipp64f* pDst, const IppsDFTSpec_R_64f* pSpec, Ipp8u* pBuffer);

// Expands a CCS spectrum held at the start of pSrcDst (bins 0 .. lenDst/2)
// in place to the full conjugate-symmetric spectrum of lenDst bins.
IppStatus ippsConjCcs_32fc_I(Ipp32fc* pSrcDst, int lenDst);
IppStatus ippsConjCcs_64fc_I(Ipp64fc* pSrcDst, int lenDst);

// Multiplies by the Kaiser window of shape beta = |alpha| * (len - 1) / 2:
// w[k] = I0(beta * sqrt(1 - (2k / (len - 1) - 1)^2)) / I0(beta), computed in
// double precision. A single element keeps its value.
IppStatus ippsWinKaiser_32f_I(Ipp32f* pSrcDst, int len, float alpha);
IppStatus ippsWinKaiser_64f_I(Ipp64f* pSrcDst, int len, float alpha);
