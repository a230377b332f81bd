#pragma once

// The 15 frame-data operations that qvDatPy and qvFilPy share: one
// implementation each, sending its call either to the driver front's data
// function (a live source) or to the frame-file library qvFilC with a buffer
// number. qvDatPy chooses by the source name and uses buffer 1; qvFilPy takes
// the buffer as its first argument.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>

#include "driver/driver_interface.h"
#include "frame/fronted_call.h"
#include "qvfil/qvfil_interface.h"
#include "frame/module.h"

namespace frame_data {

// The driver front's data functions, in the order qvDatPy binds them.
#define TAVIK_FRAME_DATA_DRIVER_ENTRIES(X)                                                                     \
  X(DrvGetHeader) X(DrvGetTriggerPosition) X(DrvGetFrameHeader) X(DrvGetData) X(DrvGetPointsWithMask)          \
  X(DrvGetMinMax) X(DrvGetEdge) X(DrvGetPeaks) X(DrvGetFlatness) X(DrvGetHeaderSize) X(DrvSaveHeaderToBuf)     \
  X(DrvSaveHeader) X(DrvSaveFrame) X(DrvSaveFlatness) X(DrvSaveDateTime)

// qvFilC's functions, in the order both modules bind them.
#define TAVIK_FRAME_DATA_FILE_ENTRIES(X)                                                                       \
  X(FilGetHeader) X(FilGetTriggerPosition) X(FilGetFrameHeader) X(FilGetData) X(FilGetPointsWithMask)          \
  X(FilGetMinMax) X(FilGetEdge) X(FilGetPeaks) X(FilGetFlatness) X(FilCalcFrameMinMax) X(FilGetHeaderSize)     \
  X(FilSaveHeaderToBuf) X(FilSaveHeader) X(FilSaveFrame) X(FilSaveFlatness) X(FilSaveDateTime)

enum DriverEntry : size_t {
#define TAVIK_FRAME_DATA_INDEX(Name) k##Name,
  TAVIK_FRAME_DATA_DRIVER_ENTRIES(TAVIK_FRAME_DATA_INDEX) kDriverEntryCount
};
enum FileEntry : size_t { TAVIK_FRAME_DATA_FILE_ENTRIES(TAVIK_FRAME_DATA_INDEX) kFileEntryCount };
#undef TAVIK_FRAME_DATA_INDEX

#define TAVIK_FRAME_DATA_NAME(Name) #Name,
inline constexpr const char* kDriverNames[] = {TAVIK_FRAME_DATA_DRIVER_ENTRIES(TAVIK_FRAME_DATA_NAME)};
inline constexpr const char* kFileNames[] = {TAVIK_FRAME_DATA_FILE_ENTRIES(TAVIK_FRAME_DATA_NAME)};
#undef TAVIK_FRAME_DATA_NAME

using DriverEntries = frame::FunctionTable<
#define TAVIK_FRAME_DATA_DRIVER_TYPE(Name) driver::fn::Name,
    TAVIK_FRAME_DATA_DRIVER_ENTRIES(TAVIK_FRAME_DATA_DRIVER_TYPE)
#undef TAVIK_FRAME_DATA_DRIVER_TYPE
        frame::EndOfTable>;
using FileEntries = frame::FunctionTable<
#define TAVIK_FRAME_DATA_FILE_TYPE(Name) qvfil::fn::Name,
    TAVIK_FRAME_DATA_FILE_ENTRIES(TAVIK_FRAME_DATA_FILE_TYPE)
#undef TAVIK_FRAME_DATA_FILE_TYPE
        frame::EndOfTable>;
static_assert(DriverEntries::kCount == kDriverEntryCount && kDriverEntryCount == 15);
static_assert(FileEntries::kCount == kFileEntryCount && kFileEntryCount == 16);
TAVIK_FRAME_ENTRY_TABLE(DriverEntry, DriverEntries)
TAVIK_FRAME_ENTRY_TABLE(FileEntry, FileEntries)

// The operations in method-table order:
//   X(name, arguments after Buf in argument-parser letters, qvDatPy's text, qvFilPy's text)
// qvDatPy's method is the name, qvFilPy's "Fil" and the name.
#define TAVIK_FRAME_DATA_OPERATIONS(X)                                                                         \
  X(GetHeader, "O&O&O&", "procedure GetHeader(SourceName, FormatName, Name, Value: PChar);",                   \
    "procedure FilGetHeader(Buf: Integer; SourceName, FormatName, Name, Value: PChar);")                       \
  X(GetTriggerPosition, "O&i",                                                                                 \
    "procedure GetTriggerPosition(SourceName: PChar; Z: Integer; var TrigOutPos, TrigPos: Integer);",          \
    "function FilGetTriggerPosition(Buf: Integer; SourceName: PChar; Z: Integer; var TrigOutPos, TrigPos: "    \
    "Integer);")                                                                                               \
  X(GetFrameHeader, "O&i",                                                                                     \
    "function GetFrameHeader(SourceName: PChar; Z: Integer; var Ticks: DWORD; DateTime: PChar): Integer;",     \
    "function FilGetFrameHeader(Buf: Integer; SourceName: PChar; Z: Integer; var Ticks: DWORD; DateTime: "     \
    "PChar): Integer;")                                                                                        \
  X(GetLData, "O&O&iiO!",                                                                                      \
    "function GetData(SourceName, FormatName: PChar; Z: Integer; Data: PDoubleArray; var TimeStamp: Double): " \
    "Integer;",                                                                                                \
    "function FilGetData(Buf: Integer; SourceName, FormatName: PChar; Z: Integer; Data: PDoubleArray; var "    \
    "TimeStamp: Double): Integer;")                                                                            \
  X(GetPointsWithMask, "O&O&iiiiiOO!O!O!",                                                                     \
    "function GetPointsWithMask(SourceName, FormatName: PChar; Z: Integer; p0, p1, MinMax, PointNum: "         \
    "Integer; Points: PIntegerArray; DataMin, DataMax: PDoubleArray; Mask: PIntegerArray; var TimeStamp: "     \
    "Double): Integer;",                                                                                       \
    "function FilGetPointsWithMask(Buf: Integer; SourceName, FormatName: PChar; Z: Integer; p0, p1, MinMax, "  \
    "PointNum: Integer; Points: PIntegerArray; DataMin, DataMax: PDoubleArray; Mask: PIntegerArray; var "      \
    "TimeStamp: Double): Integer;")                                                                            \
  X(GetMinMax, "O&O&iii",                                                                                      \
    "procedure GetMinMax(SourceName, FormatName: PChar; Z: Integer; n0, n1: Integer; var nMin, nMax: "         \
    "Integer; var Min, Max: Double);",                                                                         \
    "procedure FilGetMinMax(Buf: Integer; SourceName, FormatName: PChar; Z: Integer; n0, n1: Integer; var "    \
    "nMin, nMax: Integer; var Min, Max: Double);")                                                             \
  X(GetEdge, "O&O&iiiid",                                                                                      \
    "procedure GetEdge(SourceName, FormatName: PChar; Z: Integer; n0, n1, Fall: Integer; Threshold: Double; "  \
    "var nEdge: Integer; var Edge: Double);",                                                                  \
    "procedure FilGetEdge(Buf: Integer; SourceName, FormatName: PChar; Z: Integer; n0, n1, Fall: Integer; "    \
    "Threshold: Double; var nEdge: Integer; var Edge: Double);")                                               \
  X(GetPeaks, "O&O&iiiiiO!O!",                                                                                 \
    "procedure GetPeaks(SourceName, FormatName: PChar; Z: Integer; n0, n1, Separation, PeakNum: Integer; "     \
    "nPeaks: PIntegerArray; Peaks: PDoubleArray);",                                                            \
    "procedure FilGetPeaks(Buf: Integer; SourceName, FormatName: PChar; Z: Integer; n0, n1, Separation, "      \
    "PeakNum: Integer; nPeaks: PIntegerArray; Peaks: PDoubleArray);")                                          \
  X(GetLFlatness, "O&iO!O!", "procedure GetFlatness(SourceName: PChar; Ampl, Phase: PDoubleArray);",           \
    "procedure FilGetFlatness(Buf: Integer; SourceName: PChar; Ampl, Phase: PDoubleArray);")                   \
  X(CalcFrameMinMax, "O&ii", "procedure CalcFrameMinMax(SourceName: PChar; BeginZ, EndZ: Integer);",           \
    "procedure FilCalcFrameMinMax(Buf: Integer; SourceName: PChar; BeginZ, EndZ: Integer);")                   \
  X(SaveHeaderToBuf, "O&ii",                                                                                   \
    "procedure SaveHeaderToBuf(SourceName: PChar; BeginZ, EndZ: Integer; HeaderBuf: PChar);",                  \
    "procedure FilSaveHeaderToBuf(Buf: Integer; SourceName: PChar; BeginZ, EndZ: Integer; HeaderBuf: "         \
    "PChar);")                                                                                                 \
  X(SaveHeader, "O&iiO&",                                                                                      \
    "function SaveHeader(SourceName: PChar; BeginZ, EndZ: Integer; Name: PChar): Integer;",                    \
    "function FilSaveHeader(Buf: Integer; SourceName: PChar; BeginZ, EndZ: Integer; Name: PChar): Integer;")   \
  X(SaveFrame, "O&iiO&", "function SaveFrame(SourceName: PChar; BeginZ, EndZ: Integer; Name: PChar): Integer;", \
    "function FilSaveFrame(Buf: Integer; SourceName: PChar; BeginZ, EndZ: Integer; Name: PChar): Integer;")    \
  X(SaveFlatness, "O&O&", "function SaveFlatness(SourceName, Name: PChar): Integer;",                          \
    "function FilSaveFlatness(Buf: Integer; SourceName, Name: PChar): Integer;")                               \
  X(SaveDateTime, "O&iO&", "function SaveDateTime(SourceName: PChar; EndZ: Integer; Name: PChar): Integer;",   \
    "function FilSaveDateTime(Buf: Integer; SourceName: PChar; EndZ: Integer; Name: PChar): Integer;")

enum Operation : size_t {
#define TAVIK_FRAME_DATA_OPERATION_INDEX(Name, Args, Doc, FilDoc) k##Name,
  TAVIK_FRAME_DATA_OPERATIONS(TAVIK_FRAME_DATA_OPERATION_INDEX)
#undef TAVIK_FRAME_DATA_OPERATION_INDEX
      kOperationCount
};
static_assert(kOperationCount == 15);

// Which module runs an operation, and where its libraries sit among the
// module's fronted libraries.
enum class Site {
  LiveOrFile,  // qvDatPy: a live source name goes to the driver front (library 0),
               // any other to qvFilC (library 1) with buffer 1
  Buffered,    // qvFilPy: qvFilC (library 0) with the buffer of the first argument
};

// Runs one operation for a module of that site: parses the arguments,
// checks them, makes the call and builds the result.
PyObject* Run(Operation operation, Site site, PyObject* module, PyObject* args);

// True for the live sources "active", "cal" and "zoom", in any case.
bool IsLiveSource(const char* sourceName);

// A module's method for an operation, for its method table.
template <Site site, Operation operation>
PyObject* Method(PyObject* module, PyObject* args) {
  return Run(operation, site, module, args);
}
}  // namespace frame_data
