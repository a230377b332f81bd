// The searches this library owns over the caller's buffers: display-point
// reduction and edge search. The readers belong to the call, so any thread
// may search.

#include "cmn/point_search.h"
#include "qvcmn_exports.h"

TAVIK_C_EXPORT void MaskedBufGetEdge(int32_t XNum, const double* BufData, const int32_t* BufMask,
                                int32_t n0, int32_t n1, int32_t Fall, double Threshold,
                                int32_t* nEdge, double* Edge) {
  tavik::Guarded([&] {
    if (XNum <= 0 || !BufData || !nEdge || !Edge) return;
    cmn::SearchEdge(cmn::BufferReader(XNum, BufData, BufMask), n0, n1, Fall, Threshold, *nEdge,
                    *Edge, XNum);
  });
}

namespace {

constexpr int32_t kNothingComputed = 1;

// reader is a buffer reader over xNum points.
int32_t pointsWithMask(const tavik::TPeakSeekData& reader, int32_t xNum, int32_t p0, int32_t p1,
                       int32_t MinMax, int32_t PointNum, const int32_t* Points, double* DataMin,
                       double* DataMax, int32_t* Mask) {
  if (!Points || !DataMin || !DataMax || !Mask) return kNothingComputed;
  cmn::SearchPointsWithMask(reader, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask,
                            xNum);
  return 0;
}

}  // namespace

TAVIK_C_EXPORT int32_t MaskedBufGetPointsWithMask(int32_t XNum, const double* BufData,
                                             const int32_t* BufMask, int32_t p0, int32_t p1,
                                             int32_t MinMax, int32_t PointNum,
                                             const int32_t* Points, double* DataMin,
                                             double* DataMax, int32_t* Mask) {
  return tavik::Guarded(kNothingComputed, [&] {
    if (XNum <= 0 || !BufData) return kNothingComputed;
    return pointsWithMask(cmn::BufferReader(XNum, BufData, BufMask), XNum, p0, p1, MinMax,
                          PointNum, Points, DataMin, DataMax, Mask);
  });
}

TAVIK_C_EXPORT int32_t MaskedBuf2GetPointsWithMask(int32_t XNum, const double* BufData,
                                              const double* Buf2Data, const int32_t* BufMask,
                                              int32_t p0, int32_t p1, int32_t MinMax,
                                              int32_t PointNum, const int32_t* Points,
                                              double* DataMin, double* DataMax, int32_t* Mask) {
  return tavik::Guarded(kNothingComputed, [&] {
    if (XNum <= 0 || !BufData || !Buf2Data) return kNothingComputed;
    return pointsWithMask(cmn::BufferPairReader(XNum, BufData, Buf2Data, BufMask), XNum, p0, p1,
                          MinMax, PointNum, Points, DataMin, DataMax, Mask);
  });
}
