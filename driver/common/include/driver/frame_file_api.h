#pragma once

#include <cstddef>
#include <cstdint>

// Size of the text buffers handed to FilGetHeader and FilGetFrameHeader.
inline constexpr size_t kFileLibraryTextSize = 1024;

// The entry points of the frame-file library qvFilC, buffer number first,
// each doing for a saved frame file what the driver export of the same stem
// does for the card's frames. Frame numbers Z: 0 the newest frame, negative
// the older ones.
extern "C" {
using FilCalcFrameMinMaxFn = void (*)(int32_t buf, const char* source, int32_t beginZ, int32_t endZ);
using FilGetHeaderFn = void (*)(int32_t buf, const char* source, const char* format, const char* name,
                                char* value);
using FilGetTriggerPositionFn = void (*)(int32_t buf, const char* source, int32_t z, int32_t* trigOutPos,
                                         int32_t* trigPos);
using FilGetFrameHeaderFn = int32_t (*)(int32_t buf, const char* source, int32_t z, uint32_t* ticks,
                                        char* dateTime);
using FilGetDataFn = int32_t (*)(int32_t buf, const char* source, const char* format, int32_t z, double* data,
                                 double* timeStamp);
using FilGetPointsWithMaskFn = int32_t (*)(int32_t buf, const char* source, const char* format, int32_t z,
                                           int32_t p0, int32_t p1, int32_t minMax, int32_t pointNum,
                                           int32_t* points, double* dataMin, double* dataMax, int32_t* mask,
                                           double* timeStamp);
using FilGetMinMaxFn = void (*)(int32_t buf, const char* source, const char* format, int32_t z, int32_t n0,
                                int32_t n1, int32_t* nMin, int32_t* nMax, double* min, double* max);
using FilGetEdgeFn = void (*)(int32_t buf, const char* source, const char* format, int32_t z, int32_t n0,
                              int32_t n1, int32_t fall, double threshold, int32_t* nEdge, double* edge);
using FilGetPeaksFn = void (*)(int32_t buf, const char* source, const char* format, int32_t z, int32_t n0,
                               int32_t n1, int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks);
using FilGetFlatnessFn = void (*)(int32_t buf, const char* source, double* ampl, double* phase);
using FilGetHeaderSizeFn = int32_t (*)(int32_t buf, const char* source, int32_t beginZ, int32_t endZ);
using FilSaveHeaderToBufFn = void (*)(int32_t buf, const char* source, char* headerBuf);
using FilSaveHeaderFn = int32_t (*)(int32_t buf, const char* source, int32_t beginZ, int32_t endZ,
                                    const char* name);
using FilSaveFrameFn = int32_t (*)(int32_t buf, const char* source, int32_t beginZ, int32_t endZ,
                                   const char* name);
// The bytes the frame records of a range take, and the sample count of the range.
using FilGetBufSizeFn = int32_t (*)(int32_t buf, const char* source, int32_t beginZ, int32_t endZ);
using FilGetTimeBufSizeFn = int32_t (*)(int32_t buf, const char* source, int32_t beginZ, int32_t endZ);
// The frame records of a range into a buffer of FilGetBufSize bytes.
using FilSaveFrameToBufFn = int32_t (*)(int32_t buf, const char* source, int32_t beginZ, int32_t endZ,
                                        char* frameBuf);
using FilSaveFlatnessFn = int32_t (*)(int32_t buf, const char* source, const char* name);
using FilSaveDateTimeFn = int32_t (*)(int32_t buf, const char* source, int32_t endZ, const char* name);
}

namespace driver {

// The library's buffers: 0 for the model drivers, 1 for the frame-data
// module, 2 to 9 for scripts.
inline constexpr int32_t kFrameFileBuffers = 10;
inline constexpr int32_t kDriverFileBuffer = 0;

}  // namespace driver
