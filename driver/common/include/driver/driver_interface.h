#pragma once

#include <cstddef>
#include <cstdint>

#include "tavik/c_interface.h"

// The driver interface that every model driver exports and the driver front
// forwards, one row per function (tavik/c_interface.h), in the order the
// front binds them.
#define TAVIK_DRIVER_INTERFACE(X)                                                                            \
  X(int32_t, DrvSetValue, (const char* Name, const char* Value), (Name, Value), ())                          \
  X(int32_t, DrvGetValue, (const char* Name, char* Value), (Name, Value), (OutText(Value)))                  \
  X(void, DrvSetTriggerMask, (double* Mask, int32_t n), (Mask, n), ())                                       \
  X(void, DrvGetTriggerMask, (double* Mask, int32_t n), (Mask, n), (OutArray(Mask, n)))                      \
  X(void, DrvSaveSetup, (), (), ())                                                                          \
  X(void, DrvRestoreSetup, (), (), ())                                                                       \
  X(int32_t, DrvGetState, (), (), ())                                                                        \
  X(int32_t, DrvBeat, (uint16_t* Flags), (Flags), (OutVar(Flags)))                                           \
  X(int32_t, DrvSelfGainCal, (double* Delta, double* AttMin, double* AttMax), (Delta, AttMin, AttMax),       \
    (OutVar(Delta), OutVar(AttMin), OutVar(AttMax)))                                                         \
  X(void, DrvFlushPipeline, (), (), ())                                                                      \
  X(int32_t, DrvSetHWValue, (const char* Name, const char* Value), (Name, Value), ())                        \
  X(int32_t, DrvGetHWValue, (const char* Name, char* Value), (Name, Value), (OutText(Value)))                \
  X(void, DrvSetSynthe, (int32_t dc, int32_t L, int32_t M, int32_t N, int32_t LStep), (dc, L, M, N, LStep),  \
    ())                                                                                                      \
  X(void, DrvSyntheScan, (int32_t ScanFreq), (ScanFreq), ())                                                 \
  X(int32_t, DrvGetLuxData,                                                                                  \
    (int32_t LuxDataSize, int32_t* Bitmap, int32_t* MaxTrace, int32_t* MinTrace, int32_t* AverageTrace,      \
     int32_t* WfmsPerFrame),                                                                                 \
    (LuxDataSize, Bitmap, MaxTrace, MinTrace, AverageTrace, WfmsPerFrame), (OutVar(WfmsPerFrame)))           \
  X(int32_t, DrvGetLuxData64,                                                                                \
    (int32_t LuxDataSize, int32_t* Bitmap, int32_t* MaxTrace, int32_t* MinTrace, int32_t* AverageHi,         \
     int32_t* AverageLo, double* VScale, double* VOffset, int32_t* WfmsPerFrame),                            \
    (LuxDataSize, Bitmap, MaxTrace, MinTrace, AverageHi, AverageLo, VScale, VOffset, WfmsPerFrame),          \
    (OutVar(VScale), OutVar(VOffset), OutVar(WfmsPerFrame)))                                                 \
  X(void, DrvClearLuxSimData, (), (), ())                                                                    \
  X(void, DrvAddLuxSimData,                                                                                  \
    (int32_t LuxDataSize, int32_t* Bitmap, int32_t* MaxTrace, int32_t* MinTrace, int32_t* AverageTrace,      \
     int32_t WfmsPerFrame),                                                                                  \
    (LuxDataSize, Bitmap, MaxTrace, MinTrace, AverageTrace, WfmsPerFrame), ())                               \
  X(int32_t, DrvGetLuxSimDataLength, (), (), ())                                                             \
  X(void, DrvResetLuxSimDataIndex, (), (), ())                                                               \
  X(void, DrvSetCoeffMemory,                                                                                 \
    (int32_t* rbwReal, int32_t* rbwImag, int32_t* vrReal, int32_t* vrImag, int32_t* wkReal, int32_t* wkImag, \
     int32_t n),                                                                                             \
    (rbwReal, rbwImag, vrReal, vrImag, wkReal, wkImag, n), ())                                               \
  X(void, DrvSetFIRMemory, (int32_t* filterA, int32_t* filterB, int32_t* filterC, int32_t* filterD, int32_t n), \
    (filterA, filterB, filterC, filterD, n), ())                                                             \
  X(void, DrvLuxStartRequest, (), (), ())                                                                    \
  X(int32_t, DrvReadDiagResult, (const char* Name), (Name), ())                                              \
  X(void, SlaveWrite16, (uint32_t addr68k, uint16_t data16), (addr68k, data16), ())                          \
  X(uint16_t, SlaveRead16, (uint32_t addr68k), (addr68k), ())                                                \
  X(void, SlaveSendVRES, (uint16_t ad, uint16_t data8), (ad, data8), ())                                     \
  X(void, SlaveIOWriteClear, (), (), ())                                                                     \
  X(void, SlaveIOWriteFlush, (), (), ())                                                                     \
  X(void, SlaveIOWrite, (uint32_t addr68k, uint16_t data16), (addr68k, data16), ())                          \
  X(void, KBWriteRegister, (uint32_t addrPci, uint32_t data32), (addrPci, data32), ())                       \
  X(uint32_t, KBReadRegister, (uint32_t addrPci), (addrPci), ())                                             \
  X(void, PciWrite16, (uint32_t addrPci, uint16_t data16), (addrPci, data16), ())                            \
  X(uint16_t, PciRead16, (uint32_t addrPci), (addrPci), ())                                                  \
  X(void, PciWrite32, (uint32_t addrPci, uint32_t data32), (addrPci, data32), ())                            \
  X(uint32_t, PciRead32, (uint32_t addrPci), (addrPci), ())                                                  \
  X(void, SlaveSendSerial, (uint16_t reg, uint32_t data32), (reg, data32), ())                               \
  X(void, SlaveSendLCD, (uint16_t ad, uint16_t data8), (ad, data8), ())                                      \
  X(void, SlaveCopyToSdram, (uint16_t num, uint16_t BeginAddr, uint32_t Valid), (num, BeginAddr, Valid), ()) \
  X(void, SlaveCopyFromSdram, (uint16_t num, uint16_t BeginAddr), (num, BeginAddr), ())                      \
  X(void, SlaveRtToSdram, (uint16_t num, uint16_t BeginAddr), (num, BeginAddr), ())                          \
  X(void, SlaveLoadAndGoProg, (const char* Filename), (Filename), ())                                        \
  X(void, DrvGetHeader, (const char* SourceName, const char* FormatName, const char* Name, char* Value),     \
    (SourceName, FormatName, Name, Value), (OutText(Value)))                                                 \
  X(void, DrvGetTriggerPosition, (const char* SourceName, int32_t Z, int32_t* TrigOutPos, int32_t* TrigPos), \
    (SourceName, Z, TrigOutPos, TrigPos), (OutVar(TrigOutPos), OutVar(TrigPos)))                             \
  X(int32_t, DrvGetFrameHeader, (const char* SourceName, int32_t Z, uint32_t* Ticks, char* DateTime),        \
    (SourceName, Z, Ticks, DateTime), (OutVar(Ticks), OutText(DateTime)))                                    \
  X(int32_t, DrvGetData,                                                                                     \
    (const char* SourceName, const char* FormatName, int32_t Z, double* Data, double* TimeStamp),            \
    (SourceName, FormatName, Z, Data, TimeStamp), (OutVar(TimeStamp)))                                       \
  X(int32_t, DrvGetPointsWithMask,                                                                           \
    (const char* SourceName, const char* FormatName, int32_t Z, int32_t p0, int32_t p1, int32_t MinMax,      \
     int32_t PointNum, int32_t* Points, double* DataMin, double* DataMax, int32_t* Mask, double* TimeStamp),  \
    (SourceName, FormatName, Z, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask, TimeStamp),        \
    (OutVar(TimeStamp)))                                                                                     \
  X(void, DrvGetMinMax,                                                                                      \
    (const char* SourceName, const char* FormatName, int32_t Z, int32_t n0, int32_t n1, int32_t* nMin,       \
     int32_t* nMax, double* Min, double* Max),                                                               \
    (SourceName, FormatName, Z, n0, n1, nMin, nMax, Min, Max),                                               \
    (OutVar(nMin), OutVar(nMax), OutVar(Min), OutVar(Max)))                                                  \
  X(void, DrvGetEdge,                                                                                        \
    (const char* SourceName, const char* FormatName, int32_t Z, int32_t n0, int32_t n1, int32_t Fall,        \
     double Threshold, int32_t* nEdge, double* Edge),                                                        \
    (SourceName, FormatName, Z, n0, n1, Fall, Threshold, nEdge, Edge), (OutVar(nEdge), OutVar(Edge)))        \
  X(void, DrvGetPeaks,                                                                                       \
    (const char* SourceName, const char* FormatName, int32_t Z, int32_t n0, int32_t n1, int32_t Separation,  \
     int32_t PeakNum, int32_t* nPeaks, double* Peaks),                                                       \
    (SourceName, FormatName, Z, n0, n1, Separation, PeakNum, nPeaks, Peaks),                                 \
    (OutArray(nPeaks, PeakNum), OutArray(Peaks, PeakNum)))                                                   \
  X(void, DrvGetFlatness, (const char* SourceName, double* Ampl, double* Phase), (SourceName, Ampl, Phase),   \
    ())                                                                                                      \
  X(int32_t, DrvGetHeaderSize, (const char* SourceName, int32_t BeginZ, int32_t EndZ),                       \
    (SourceName, BeginZ, EndZ), ())                                                                          \
  X(void, DrvSaveHeaderToBuf, (const char* SourceName, char* HeaderBuf), (SourceName, HeaderBuf),            \
    (OutText(HeaderBuf)))                                                                                    \
  X(int32_t, DrvSaveHeader, (const char* SourceName, int32_t BeginZ, int32_t EndZ, const char* Name),        \
    (SourceName, BeginZ, EndZ, Name), ())                                                                    \
  X(int32_t, DrvSaveFrame, (const char* SourceName, int32_t BeginZ, int32_t EndZ, const char* Name),         \
    (SourceName, BeginZ, EndZ, Name), ())                                                                    \
  X(int32_t, DrvSaveFlatness, (const char* SourceName, const char* Name), (SourceName, Name), ())            \
  X(int32_t, DrvSaveDateTime, (const char* SourceName, int32_t EndZ, const char* Name),                      \
    (SourceName, EndZ, Name), ())                                                                            \
  X(void, DrvLoadHeader, (int32_t* BeginFrame, int32_t* EndFrame, const char* Name),                         \
    (BeginFrame, EndFrame, Name), (OutVar(BeginFrame), OutVar(EndFrame)))                                    \
  X(void, DrvLoadFrame, (int32_t BeginFrame, int32_t EndFrame, const char* Name), (BeginFrame, EndFrame, Name), \
    ())

namespace driver {

// The caller's buffer of a value text (DrvGetValue, DrvGetHWValue): the
// longest value, the option list, has up to 1024 characters, and the buffer
// holds them with the terminating zero.
inline constexpr size_t kValueTextBufferSize = 1025;

// The caller's buffer of a header value (DrvGetHeader) or a frame date-time
// (DrvGetFrameHeader).
inline constexpr size_t kShortTextBufferSize = 256;

// The interface's positions (driver::kDrvGetValue), names (driver::kNames),
// function types (driver::fn::DrvGetValue) and the typed table a front binds
// (driver::Entries).
TAVIK_C_INTERFACE(TAVIK_DRIVER_INTERFACE)
static_assert(kEntryCount == 59, "the driver interface has 59 functions");

}  // namespace driver
