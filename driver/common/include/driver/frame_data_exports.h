/*
 * Turns a model driver's frame data into C entry points, as one macro that a library expands with
 * its own expression for the loaded driver. Each entry point runs under a guard, turns its C
 * strings into std::string and forwards to Data(). Single-frame reads convert z with FrameOfNumber
 * first, while the begin/end numbers of ranges pass through unchanged. Scalar results are
 * collected in locals and copied out only through non-null pointers. DrvGetHeaderSize has to run
 * before DrvSaveHeaderToBuf, because it builds the text that the second call copies. Exports using
 * WithLoaded evaluate LOADED before entering the guard, so that expression must not throw.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "driver/driver_interface.h"
#include "driver/loaded_driver.h"
#include "tavik/c_export.h"
#include "driver/frame_records.h"

namespace driver::frame_exports {

inline constexpr int32_t kNoFrame = 1;       // frame reads: no valid frame
// Failure result that the four save exports hand to WithLoaded, which returns it when the driver
// pointer is null or when anything inside the save throws. An exception can come after part of the
// output has been written, so -200 does not prove that the file is unchanged. The exports do not
// test the mapped name themselves: an empty string from HostPath is passed on, and the frame
// data's save method has to turn it into this result. WithLoaded deduces its Result type from this
// constant, so it must stay int32_t to match what the save lambdas return.
inline constexpr int32_t kSaveFailed = -200;  // saves: no source
// Returned by DrvGetHeaderSize when no driver is loaded or building the header throws, the same
// value BuildHeader gives without hardware and file. It must not be negative, because callers add
// 1 for the terminator to size their buffer: 0 gives one byte, whereas -1 would give none. That
// one byte is enough for DrvSaveHeaderToBuf when no driver is loaded, since it then copies an
// empty text with a size limit of 1 and so writes just the terminating zero.
inline constexpr int32_t kNothing = 0;       // header size without a source

}  // namespace driver::frame_exports

// The 17 frame-data exports of a model driver: LOADED is an expression that
// gives the loaded driver (null when there is none), whose Data() is its
// frame data and HostPath() maps a caller's file name ("" when refused: saves
// give -200, a header load loads nothing). Frame numbers Z are 0
// for the newest frame and negative for older ones; the frame data works with
// z = -Z. Header values and frame date-times are cut to the 256-byte buffers
// their callers pass; the caller sized HeaderBuf with DrvGetHeaderSize + 1,
// and the whole text of the last header and its terminator are written.
#define TAVIK_FRAME_DATA_EXPORTS(LOADED) \
TAVIK_C_EXPORT void DrvGetHeader(const char* sourceName, const char* formatName, const char* name, char* value) {     \
  tavik::Guarded([&] {                                                                                              \
    tavik::CopyText(value, "", driver::kShortTextBufferSize);                                                       \
    auto* d = LOADED;                                                                                                \
    if (!d) return;                                                                                                  \
    const std::string text =                                                                                         \
        d->Data().GetHeaderText(tavik::TextArg(sourceName), tavik::TextArg(formatName), tavik::TextArg(name));    \
    tavik::CopyText(value, text, driver::kShortTextBufferSize);                                                     \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT void DrvGetTriggerPosition(const char* sourceName, int32_t z, int32_t* trigOutPos, int32_t* trigPos) { \
  driver::WithLoaded(LOADED, [&](auto& d) {                                                                          \
    int32_t out = 0, pos = 0;                                                                                        \
    d.Data().GetTriggerPosition(tavik::TextArg(sourceName), driver::FrameOfNumber(z), out, pos);                                          \
    if (trigOutPos) *trigOutPos = out;                                                                               \
    if (trigPos) *trigPos = pos;                                                                                     \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT int32_t DrvGetFrameHeader(const char* sourceName, int32_t z, uint32_t* ticks, char* dateTime) {        \
  return tavik::Guarded(::driver::frame_exports::kNoFrame, [&] {                                                    \
    if (ticks) *ticks = 0;                                                                                           \
    tavik::CopyText(dateTime, "", driver::kShortTextBufferSize);                                                    \
    auto* d = LOADED;                                                                                                \
    if (!d) return ::driver::frame_exports::kNoFrame;                                                                \
    uint32_t t = 0;                                                                                                  \
    std::string text;                                                                                                \
    const auto result = static_cast<int32_t>(d->Data().GetFrameHeader(tavik::TextArg(sourceName), driver::FrameOfNumber(z), t, text));    \
    if (ticks) *ticks = t;                                                                                           \
    tavik::CopyText(dateTime, text, driver::kShortTextBufferSize);                                                  \
    return result;                                                                                                   \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT int32_t DrvGetData(const char* sourceName, const char* formatName, int32_t z, double* data,            \
                                 double* timeStamp) {                                                                \
  return tavik::Guarded(::driver::frame_exports::kNoFrame, [&] {                                                    \
    if (timeStamp) *timeStamp = 0.0;                                                                                 \
    auto* d = LOADED;                                                                                                \
    if (!d || !data) return ::driver::frame_exports::kNoFrame;                                                       \
    double stamp = 0;                                                                                                \
    const auto result = static_cast<int32_t>(                                                                        \
        d->Data().GetData(tavik::TextArg(sourceName), tavik::TextArg(formatName), driver::FrameOfNumber(z), data, stamp));               \
    if (timeStamp) *timeStamp = stamp;                                                                               \
    return result;                                                                                                   \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT int32_t DrvGetPointsWithMask(const char* sourceName, const char* formatName, int32_t z, int32_t p0,    \
                                           int32_t p1, int32_t minMax, int32_t pointNum, int32_t* points,            \
                                           double* dataMin, double* dataMax, int32_t* mask, double* timeStamp) {     \
  return tavik::Guarded(::driver::frame_exports::kNoFrame, [&] {                                                    \
    if (timeStamp) *timeStamp = 0.0;                                                                                 \
    auto* d = LOADED;                                                                                                \
    if (!d || !points || !dataMin || !dataMax || !mask) return ::driver::frame_exports::kNoFrame;                    \
    double stamp = 0;                                                                                                \
    const auto result = static_cast<int32_t>(                                                                        \
        d->Data().GetPointsWithMask(tavik::TextArg(sourceName), tavik::TextArg(formatName), driver::FrameOfNumber(z), p0, p1, minMax,    \
                                    pointNum, points, dataMin, dataMax, mask, stamp));                               \
    if (timeStamp) *timeStamp = stamp;                                                                               \
    return result;                                                                                                   \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT void DrvGetMinMax(const char* sourceName, const char* formatName, int32_t z, int32_t n0, int32_t n1,   \
                                int32_t* nMin, int32_t* nMax, double* min, double* max) {                            \
  tavik::Guarded([&] {                                                                                              \
    int32_t indexes[2] = {-1, -1};                                                                                   \
    double values[2] = {0, 0};                                                                                       \
    if (auto* d = LOADED)                                                                                            \
      d->Data().GetMinMax(tavik::TextArg(sourceName), tavik::TextArg(formatName), driver::FrameOfNumber(z), n0, n1, indexes[0],          \
                          indexes[1], values[0], values[1]);                                                         \
    if (nMin) *nMin = indexes[0];                                                                                    \
    if (nMax) *nMax = indexes[1];                                                                                    \
    if (min) *min = values[0];                                                                                       \
    if (max) *max = values[1];                                                                                       \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT void DrvGetEdge(const char* sourceName, const char* formatName, int32_t z, int32_t n0, int32_t n1,     \
                              int32_t fall, double threshold, int32_t* nEdge, double* edge) {                        \
  tavik::Guarded([&] {                                                                                              \
    int32_t index = -1;                                                                                              \
    double value = 0;                                                                                                \
    if (auto* d = LOADED)                                                                                            \
      d->Data().GetEdge(tavik::TextArg(sourceName), tavik::TextArg(formatName), driver::FrameOfNumber(z), n0, n1, fall, threshold,       \
                        index, value);                                                                               \
    if (nEdge) *nEdge = index;                                                                                       \
    if (edge) *edge = value;                                                                                         \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT void DrvGetPeaks(const char* sourceName, const char* formatName, int32_t z, int32_t n0, int32_t n1,    \
                               int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks) {                \
  driver::WithLoaded(LOADED, [&](auto& d) {                                                                          \
    if (!nPeaks || !peaks) return;                                                                                   \
    d.Data().GetPeaks(tavik::TextArg(sourceName), tavik::TextArg(formatName), driver::FrameOfNumber(z), n0, n1, separation, peakNum,     \
                      nPeaks, peaks);                                                                                \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT void DrvGetFlatness(const char* sourceName, double* ampl, double* phase) {                             \
  driver::WithLoaded(LOADED, [&](auto& d) {                                                                          \
    if (ampl && phase) d.Data().GetFlatness(tavik::TextArg(sourceName), ampl, phase);                               \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT int32_t DrvGetHeaderSize(const char* sourceName, int32_t beginZ, int32_t endZ) {                       \
  return driver::WithLoaded(LOADED, ::driver::frame_exports::kNothing, [&](auto& d) -> int32_t {                     \
    return d.Data().BuildHeader(tavik::TextArg(sourceName), beginZ, endZ);                                          \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT void DrvSaveHeaderToBuf(const char* sourceName, char* headerBuf) {                                     \
  tavik::Guarded([&] {                                                                                              \
    if (!headerBuf) return;                                                                                          \
    auto* d = LOADED;                                                                                                \
    if (!d) {                                                                                                        \
      tavik::CopyText(headerBuf, "", 1);                                                                            \
      return;                                                                                                        \
    }                                                                                                                \
    d->Data().SaveHeaderToBuf(tavik::TextArg(sourceName), headerBuf);                                               \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT int32_t DrvSaveHeader(const char* sourceName, int32_t beginZ, int32_t endZ, const char* name) {        \
  return driver::WithLoaded(LOADED, ::driver::frame_exports::kSaveFailed, [&](auto& d) -> int32_t {                  \
    return d.Data().SaveHeader(tavik::TextArg(sourceName), beginZ, endZ, d.HostPath(tavik::TextArg(name)));        \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT int32_t DrvSaveFrame(const char* sourceName, int32_t beginZ, int32_t endZ, const char* name) {         \
  return driver::WithLoaded(LOADED, ::driver::frame_exports::kSaveFailed, [&](auto& d) -> int32_t {                  \
    return d.Data().SaveFrame(tavik::TextArg(sourceName), beginZ, endZ, d.HostPath(tavik::TextArg(name)));         \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT int32_t DrvSaveFlatness(const char* sourceName, const char* name) {                                    \
  return driver::WithLoaded(LOADED, ::driver::frame_exports::kSaveFailed, [&](auto& d) -> int32_t {                  \
    return d.Data().SaveFlatness(tavik::TextArg(sourceName), d.HostPath(tavik::TextArg(name)));                    \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT int32_t DrvSaveDateTime(const char* sourceName, int32_t endZ, const char* name) {                      \
  return driver::WithLoaded(LOADED, ::driver::frame_exports::kSaveFailed, [&](auto& d) -> int32_t {                  \
    return d.Data().SaveDateTime(tavik::TextArg(sourceName), endZ, d.HostPath(tavik::TextArg(name)));              \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT void DrvLoadHeader(int32_t* beginFrame, int32_t* endFrame, const char* name) {                         \
  tavik::Guarded([&] {                                                                                              \
    int32_t begin = 0, end = 0;                                                                                      \
    auto* d = LOADED;                                                                                                \
    const std::string host = d ? d->HostPath(tavik::TextArg(name)) : std::string();                                 \
    if (!host.empty()) {                                                                                             \
      std::error_code error;                                                                                         \
      const std::filesystem::path path = std::filesystem::absolute(host, error);                                     \
      d->Data().LoadHeader(begin, end, error ? host : path.lexically_normal().string());                             \
    }                                                                                                                \
    if (beginFrame) *beginFrame = begin;                                                                             \
    if (endFrame) *endFrame = end;                                                                                   \
  });                                                                                                                \
}                                                                                                                    \
TAVIK_C_EXPORT void DrvLoadFrame(int32_t beginFrame, int32_t endFrame, const char* /*name*/) {                        \
  driver::WithLoaded(LOADED, [&](auto& d) { d.Data().LoadFrames(beginFrame, endFrame); });                           \
}
