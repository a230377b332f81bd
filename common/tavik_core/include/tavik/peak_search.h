#pragma once

// Minimum/maximum and peak searches over points read through callbacks, each
// point carrying a flag (0 valid, anything else masked), and their wrappers
// over plain arrays with an optional mask. No state outside one call: any
// thread may search.

#include <cstdint>
#include <functional>

namespace tavik {

// Search context: three optional callbacks, all empty when created.
class TPeakSeekData {
 public:
  // Value and flag of one point.
  using PointFn = std::function<void(int32_t index, double& value, int32_t& flag)>;
  // A point carrying a minimum and a maximum.
  using PairFn =
      std::function<void(int32_t index, double& minValue, double& maxValue, int32_t& flag)>;
  // Consumes points from index on, advances index past them (may lower last)
  // and reports minimum and maximum of what it consumed with their indexes.
  using RangeFn = std::function<void(int32_t& index, int32_t& last, int32_t& minIndex,
                                     int32_t& maxIndex, double& minValue, double& maxValue,
                                     int32_t& flag)>;

  PointFn PointCallback;
  PairFn PairCallback;
  RangeFn RangeCallback;
};

// Minimum and maximum over start..end; of equal extremes the first found
// wins. Both indexes -1 and both values 0 when no valid point exists. With a
// RangeCallback, the search ends when a call does not advance the index.
void SearchMinMax(const TPeakSeekData& data, int32_t start, int32_t end, int32_t& minIndex,
                  int32_t& maxIndex, double& minValue, double& maxValue);

// The count highest points over start..end that are the strict maximum of
// their +-separation neighbourhood (edge points may be peaks; of equal values
// in one window the one in the lower ring slot wins), highest first, the rest
// of indexes[0..count-1] -1. Reads through PointCallback only. Nothing is
// touched when count < 1. An exception of a callback reaches the caller.
void SearchPeaks(const TPeakSeekData& data, int32_t start, int32_t end, int32_t separation,
                 int32_t count, int32_t* indexes, double* values);

// SearchPeaks over a reader whose indexes outside 0 .. size-1 all read as
// masked: the same result, with a range reaching far beyond them shortened
// to a masked margin first, so its cost follows size rather than the range.
void SearchPeaksWithin(const TPeakSeekData& data, int64_t size, int32_t start, int32_t end,
                       int32_t separation, int32_t count, int32_t* indexes, double* values);

// count + 1 entries: entry i = start + floor(i * span / count) for i < count,
// entry count = start + span; all 0 when count or span is 0 or the index
// arithmetic overflows. count < 0 writes nothing.
void MakePointArray(int32_t start, int32_t span, int32_t count, int32_t* indexes);

// Reads buffer[i] with the flag mask[i] (every point valid without a mask);
// indexes outside 0 .. n-1 read as value 0, masked (-1). The point reader of
// the masked-buffer searches.
TPeakSeekData::PointFn MaskedBufferPoints(int32_t n, const double* buffer, const int32_t* mask);

// SearchMinMax over buffer[0..n-1] (mask may be null: all valid); indexes
// outside the buffer read as masked. Nothing happens when n <= 0.
void MaskedBufGetMinMax(int32_t n, const double* buffer, const int32_t* mask, int32_t start,
                        int32_t end, int32_t& minIndex, int32_t& maxIndex, double& minValue,
                        double& maxValue);
// The same with the minimum searched in minBuffer and the maximum in maxBuffer.
void MaskedBuf2GetMinMax(int32_t n, const double* minBuffer, const double* maxBuffer,
                         const int32_t* mask, int32_t start, int32_t end, int32_t& minIndex,
                         int32_t& maxIndex, double& minValue, double& maxValue);
// SearchPeaks over buffer[0..n-1]. Nothing happens when n <= 0. The window
// holds 2 * separation + 1 points (std::bad_alloc when that cannot be had).
void MaskedBufGetPeaks(int32_t n, const double* buffer, const int32_t* mask, int32_t start,
                       int32_t end, int32_t separation, int32_t count, int32_t* indexes,
                       double* values);

}  // namespace tavik
