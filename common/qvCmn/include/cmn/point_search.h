#pragma once

// The display-point reduction and the threshold search over points read
// through a tavik::TPeakSeekData, and the readers over plain buffers that the
// masked-buffer functions search. Shared by qvCmn and the drivers; no state
// outside one call.

#include <cstdint>

#include "tavik/peak_search.h"

namespace cmn {

// Reads buffer[i] with mask[i] (0 = valid; every point valid without a mask);
// indexes outside 0 .. n-1 read as value 0, masked (-1).
tavik::TPeakSeekData BufferReader(int32_t n, const double* buffer, const int32_t* mask);

// Reads minBuffer[i] and maxBuffer[i] with mask[i]; outside 0 .. n-1 the
// minimum reads 0, masked, and the maximum is left as it was.
tavik::TPeakSeekData BufferPairReader(int32_t n, const double* minBuffer, const double* maxBuffer,
                                      const int32_t* mask);

// Reduces data to display points: point k covers the indexes
// points[k] .. points[k+1] - 1 and gets their minimum (dataMin), maximum
// (dataMax) and a mask; minMax 0 takes the first index only, -2 sums the
// valid values (and all masks). Points p0 .. p1 are computed (clipped to
// 0 .. pointNum-1); p1 < p0 computes point p0 from its first index alone.
// 1 when pointNum <= 0 (nothing done), else 0.
// With bufferSize >= 0, data answers only the indexes 0 .. bufferSize-1 from
// its data and every other index as outsideValue, masked (a pair reader
// leaving the maximum as it was; a range reader's parts there as 0, masked):
// those indexes are not read but counted as the reader answers them, so the
// result is the same and bounds far outside the data cost nothing. The
// buffer readers above answer 0 outside.
int32_t SearchPointsWithMask(const tavik::TPeakSeekData& data, int32_t p0, int32_t p1,
                             int32_t minMax, int32_t pointNum, const int32_t* points,
                             double* dataMin, double* dataMax, int32_t* mask,
                             int64_t bufferSize = -1, double outsideValue = 0.0);

// The first valid point from n0 towards n1 (either direction) at or above
// the threshold (fall >= 0) or at or below it (fall < 0). With |fall| = c > 1
// a point counts only when none of the valid points among it and the c - 1
// after it in scan direction is back on the other side. edgeIndex -1 and
// edge 0 when no point counts. bufferSize as for SearchPointsWithMask.
void SearchEdge(const tavik::TPeakSeekData& data, int32_t n0, int32_t n1, int32_t fall,
                double threshold, int32_t& edgeIndex, double& edge, int64_t bufferSize = -1);

}  // namespace cmn
