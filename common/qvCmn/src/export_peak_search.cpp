// The masked-buffer minimum/maximum and peak searches and the point array of
// the shared value functions, each call with its own readers.

#include "qvcmn_exports.h"
#include "tavik/peak_search.h"

TAVIK_C_EXPORT void MaskedBufGetPeaks(int32_t XNum, const double* BufData, const int32_t* BufMask,
                                 int32_t n0, int32_t n1, int32_t Separation, int32_t PeakNum,
                                 int32_t* nPeaks, double* Peaks) {
  tavik::Guarded([&] {
    if (XNum <= 0 || !BufData || !nPeaks || !Peaks) return;
    tavik::MaskedBufGetPeaks(XNum, BufData, BufMask, n0, n1, Separation, PeakNum, nPeaks, Peaks);
  });
}

TAVIK_C_EXPORT void MaskedBufGetMinMax(int32_t XNum, const double* BufData, const int32_t* BufMask,
                                  int32_t n0, int32_t n1, int32_t* nMin, int32_t* nMax,
                                  double* Min, double* Max) {
  tavik::Guarded([&] {
    if (XNum <= 0 || !BufData || !nMin || !nMax || !Min || !Max) return;
    tavik::MaskedBufGetMinMax(XNum, BufData, BufMask, n0, n1, *nMin, *nMax, *Min, *Max);
  });
}

TAVIK_C_EXPORT void MaskedBuf2GetMinMax(int32_t XNum, const double* BufData, const double* Buf2Data,
                                   const int32_t* BufMask, int32_t n0, int32_t n1, int32_t* nMin,
                                   int32_t* nMax, double* Min, double* Max) {
  tavik::Guarded([&] {
    if (XNum <= 0 || !BufData || !Buf2Data || !nMin || !nMax || !Min || !Max) return;
    tavik::MaskedBuf2GetMinMax(XNum, BufData, Buf2Data, BufMask, n0, n1, *nMin, *nMax, *Min,
                               *Max);
  });
}

TAVIK_C_EXPORT void MakePointArray(int32_t dataStart, int32_t dataNum, int32_t pointNum,
                              int32_t* Points) {
  tavik::Guarded([&] {
    if (Points) tavik::MakePointArray(dataStart, dataNum, pointNum, Points);
  });
}
