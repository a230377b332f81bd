/*
 * Declares the C functions of the frame-file library from a single macro table, so that signatures
 * and argument lists are kept in one place. Each function takes a buffer number and a file name
 * first, and there is no open or close call: naming another file in a buffer makes the library
 * read that one. Two pairs of calls depend on order. FilGetHeaderSize picks the frame range whose
 * text FilSaveHeaderToBuf later copies out, and FilGetBufSize tells how large the buffer for
 * FilSaveFrameToBuf has to be.
 */
#pragma once

// The entry points of the frame-file library qvFilC (tavik/c_interface.h for
// the rows), buffer number first, each doing for a saved frame file what the
// driver export of the same stem does for the card's frames. Frame numbers Z:
// 0 the newest frame, negative the older ones. FilGetBufSize and
// FilGetTimeBufSize give the bytes the frame records of a range take and the
// sample count of the range; FilSaveFrameToBuf writes the frame records of a
// range into a buffer of FilGetBufSize bytes.

#include <cstddef>
#include <cstdint>

#include "tavik/c_interface.h"

// A row gives the return type, the name, the parameter list, the same parameters as bare
// arguments, and the text outputs. The lists stand in parentheses so that their commas do not
// split them into further macro arguments. The bare arguments must follow the order of the
// parameters. Only char* outputs go into the last group: FilGetFrameHeader lists dateTime there
// but not ticks, and a row without such an output ends in (). A // comment between rows would
// swallow the rest of the table, because the backslashes join the lines first.
#define QVFIL_INTERFACE(X)                                                                                            \
  X(void, FilCalcFrameMinMax, (int32_t buf, const char* source, int32_t beginZ, int32_t endZ),                        \
    (buf, source, beginZ, endZ), ())                                                                                  \
  X(void, FilGetHeader, (int32_t buf, const char* source, const char* format, const char* name, char* value),         \
    (buf, source, format, name, value), (OutText(value)))                                                             \
  X(void, FilGetTriggerPosition, (int32_t buf, const char* source, int32_t z, int32_t* trigOutPos, int32_t* trigPos), \
    (buf, source, z, trigOutPos, trigPos), ())                                                                        \
  X(int32_t, FilGetFrameHeader, (int32_t buf, const char* source, int32_t z, uint32_t* ticks, char* dateTime),        \
    (buf, source, z, ticks, dateTime), (OutText(dateTime)))                                                           \
  X(int32_t, FilGetData,                                                                                              \
    (int32_t buf, const char* source, const char* format, int32_t z, double* data, double* timeStamp),                \
    (buf, source, format, z, data, timeStamp), ())                                                                    \
  X(int32_t, FilGetPointsWithMask,                                                                                    \
    (int32_t buf, const char* source, const char* format, int32_t z, int32_t p0, int32_t p1, int32_t minMax,          \
     int32_t pointNum, int32_t* points, double* dataMin, double* dataMax, int32_t* mask, double* timeStamp),          \
    (buf, source, format, z, p0, p1, minMax, pointNum, points, dataMin, dataMax, mask, timeStamp), ())                \
  X(void, FilGetMinMax,                                                                                               \
    (int32_t buf, const char* source, const char* format, int32_t z, int32_t n0, int32_t n1, int32_t* nMin,           \
     int32_t* nMax, double* min, double* max),                                                                        \
    (buf, source, format, z, n0, n1, nMin, nMax, min, max), ())                                                       \
  X(void, FilGetEdge,                                                                                                 \
    (int32_t buf, const char* source, const char* format, int32_t z, int32_t n0, int32_t n1, int32_t fall,            \
     double threshold, int32_t* nEdge, double* edge),                                                                 \
    (buf, source, format, z, n0, n1, fall, threshold, nEdge, edge), ())                                               \
  X(void, FilGetPeaks,                                                                                                \
    (int32_t buf, const char* source, const char* format, int32_t z, int32_t n0, int32_t n1, int32_t separation,      \
     int32_t peakNum, int32_t* nPeaks, double* peaks),                                                                \
    (buf, source, format, z, n0, n1, separation, peakNum, nPeaks, peaks), ())                                         \
  X(void, FilGetFlatness, (int32_t buf, const char* source, double* ampl, double* phase), (buf, source, ampl, phase), \
    ())                                                                                                               \
  X(int32_t, FilGetHeaderSize, (int32_t buf, const char* source, int32_t beginZ, int32_t endZ),                       \
    (buf, source, beginZ, endZ), ())                                                                                  \
  X(void, FilSaveHeaderToBuf, (int32_t buf, const char* source, char* headerBuf), (buf, source, headerBuf),           \
    (OutText(headerBuf)))                                                                                             \
  X(int32_t, FilSaveHeader, (int32_t buf, const char* source, int32_t beginZ, int32_t endZ, const char* name),        \
    (buf, source, beginZ, endZ, name), ())                                                                            \
  X(int32_t, FilSaveFrame, (int32_t buf, const char* source, int32_t beginZ, int32_t endZ, const char* name),         \
    (buf, source, beginZ, endZ, name), ())                                                                            \
  X(int32_t, FilGetBufSize, (int32_t buf, const char* source, int32_t beginZ, int32_t endZ),                          \
    (buf, source, beginZ, endZ), ())                                                                                  \
  X(int32_t, FilGetTimeBufSize, (int32_t buf, const char* source, int32_t beginZ, int32_t endZ),                      \
    (buf, source, beginZ, endZ), ())                                                                                  \
  X(int32_t, FilSaveFrameToBuf, (int32_t buf, const char* source, int32_t beginZ, int32_t endZ, char* frameBuf),      \
    (buf, source, beginZ, endZ, frameBuf), (OutText(frameBuf)))                                                       \
  X(int32_t, FilSaveFlatness, (int32_t buf, const char* source, const char* name), (buf, source, name), ())           \
  X(int32_t, FilSaveDateTime, (int32_t buf, const char* source, int32_t endZ, const char* name),                      \
    (buf, source, endZ, name), ())

namespace qvfil {
// Expanded inside the namespace, so what the table declares belongs to qvfil, while the name
// QVFIL_INTERFACE itself is a macro and knows no namespace. The table is handed over by name and
// expanded only here, so it has to be defined above this line, as does TAVIK_C_INTERFACE through
// its include. A new entry point therefore needs a new row in the table and no change here.
TAVIK_C_INTERFACE(QVFIL_INTERFACE)

// Size of the text buffers handed to FilGetHeader and FilGetFrameHeader.
inline constexpr size_t kFileLibraryTextSize = 1024;

// The library's buffers: 0 for the model drivers, 1 for the frame-data
// module, 2 to 9 for scripts.
inline constexpr int32_t kFrameFileBuffers = 10;
// Users have buffers of their own because a buffer holds one file at a time: two users taking
// turns with different names in the same buffer would have their files read again at each change.
// The text kept for FilSaveHeaderToBuf also belongs to the buffer, so another FilGetHeaderSize
// call on it replaces that text. Valid numbers run from 0 to kFrameFileBuffers - 1, that is 9.
// FileLibrary::kBuffers states the same count separately, and the two have to change together.
inline constexpr int32_t kDriverFileBuffer = 0;

}  // namespace qvfil
