#pragma once

// The exports of qvCmn.so (tavik/c_interface.h for the rows): file copy,
// number texts, times and waits, thread priority, the masked-buffer searches,
// the system-wide lock "Tavik" and the control-word probes. Every text result
// goes to a caller's buffer of 1024 bytes.

#include <cstddef>
#include <cstdint>

#include "tavik/c_interface.h"

#define QVCMN_INTERFACE(X)                                                                                            \
  X(int32_t, Test8087IntP, (int32_t a, int32_t b), (a, b), ())                                                        \
  X(void, Test8087FloatP, (double a, double b, double* c), (a, b, c), ())                                             \
  X(uint16_t, Get8087CWP, (), (), ())                                                                                 \
  X(int32_t, CopyFile, (const char* lpExistingFileName, const char* lpNewFileName, int32_t bFailIfExists),            \
    (lpExistingFileName, lpNewFileName, bFailIfExists), ())                                                           \
  X(int32_t, StrToIntDef, (const char* IntStr, int32_t defaultValue), (IntStr, defaultValue), ())                     \
  X(void, FormatFloat, (const char* fmt, double Value, char* EngStr), (fmt, Value, EngStr), (OutText(EngStr)))        \
  X(void, FormatEng, (const char* fmt, double Value, char* EngStr), (fmt, Value, EngStr), (OutText(EngStr)))          \
  X(void, IsoFormatEng, (const char* fmt, double Value, char* EngStr), (fmt, Value, EngStr), (OutText(EngStr)))       \
  X(void, FloatToEng, (double Value, char* EngStr), (Value, EngStr), (OutText(EngStr)))                               \
  X(void, IsoFloatToEng, (double Value, char* EngStr), (Value, EngStr), (OutText(EngStr)))                            \
  X(void, IsoSpace, (const char* Str, char* IsoStr), (Str, IsoStr), (OutText(IsoStr)))                                \
  X(void, EngToFloatDef, (const char* EngStr, double defaultValue, double* Value), (EngStr, defaultValue, Value), ()) \
  X(void, Trunc1_2_5, (double* Value), (Value), ())                                                                   \
  X(void, IntToBin, (int32_t Value, int32_t Digits, char* BinStr), (Value, Digits, BinStr), (OutText(BinStr)))        \
  X(int32_t, timeGetTime, (), (), ())                                                                                 \
  X(void, WaitMilliSecond, (int32_t MilliSecond), (MilliSecond), ())                                                  \
  X(void, Sleep, (int32_t MilliSecond), (MilliSecond), ())                                                            \
  X(void, GetDate, (int32_t* year, int32_t* month, int32_t* day), (year, month, day),                                 \
    (OutVar(year), OutVar(month), OutVar(day)))                                                                       \
  X(int32_t, SetDate, (int32_t year, int32_t month, int32_t day), (year, month, day), ())                             \
  X(void, GetTime, (int32_t* hour, int32_t* minute, int32_t* second), (hour, minute, second),                         \
    (OutVar(hour), OutVar(minute), OutVar(second)))                                                                   \
  X(int32_t, SetTime, (int32_t hour, int32_t minute, int32_t second), (hour, minute, second), ())                     \
  X(void, SetCurrentThreadPriority, (int32_t nPriority), (nPriority), ())                                             \
  X(void, MakePointArray, (int32_t dataStart, int32_t dataNum, int32_t pointNum, int32_t* Points),                    \
    (dataStart, dataNum, pointNum, Points), ())                                                                       \
  X(int32_t, MaskedBuf2GetPointsWithMask,                                                                             \
    (int32_t XNum, const double* BufData, const double* Buf2Data, const int32_t* BufMask, int32_t p0, int32_t p1,     \
     int32_t MinMax, int32_t PointNum, const int32_t* Points, double* DataMin, double* DataMax, int32_t* Mask),       \
    (XNum, BufData, Buf2Data, BufMask, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask), ())                 \
  X(void, MaskedBuf2GetMinMax,                                                                                        \
    (int32_t XNum, const double* BufData, const double* Buf2Data, const int32_t* BufMask, int32_t n0, int32_t n1,     \
     int32_t* nMin, int32_t* nMax, double* Min, double* Max),                                                         \
    (XNum, BufData, Buf2Data, BufMask, n0, n1, nMin, nMax, Min, Max), ())                                             \
  X(int32_t, MaskedBufGetPointsWithMask,                                                                              \
    (int32_t XNum, const double* BufData, const int32_t* BufMask, int32_t p0, int32_t p1, int32_t MinMax,             \
     int32_t PointNum, const int32_t* Points, double* DataMin, double* DataMax, int32_t* Mask),                       \
    (XNum, BufData, BufMask, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask), ())                           \
  X(void, MaskedBufGetMinMax,                                                                                         \
    (int32_t XNum, const double* BufData, const int32_t* BufMask, int32_t n0, int32_t n1, int32_t* nMin,              \
     int32_t* nMax, double* Min, double* Max),                                                                        \
    (XNum, BufData, BufMask, n0, n1, nMin, nMax, Min, Max), ())                                                       \
  X(void, MaskedBufGetEdge,                                                                                           \
    (int32_t XNum, const double* BufData, const int32_t* BufMask, int32_t n0, int32_t n1, int32_t Fall,               \
     double Threshold, int32_t* nEdge, double* Edge),                                                                 \
    (XNum, BufData, BufMask, n0, n1, Fall, Threshold, nEdge, Edge), ())                                               \
  X(void, MaskedBufGetPeaks,                                                                                          \
    (int32_t XNum, const double* BufData, const int32_t* BufMask, int32_t n0, int32_t n1, int32_t Separation,         \
     int32_t PeakNum, int32_t* nPeaks, double* Peaks),                                                                \
    (XNum, BufData, BufMask, n0, n1, Separation, PeakNum, nPeaks, Peaks), ())                                         \
  X(uint32_t, Lock, (uint32_t dwMilliseconds), (dwMilliseconds), ())                                                  \
  X(void, Unlock, (), (), ())

namespace qvcmn {
TAVIK_C_INTERFACE(QVCMN_INTERFACE)

// The room every caller gives a text result, terminating zero included.
inline constexpr size_t kTextRoom = 1024;
}  // namespace qvcmn
