// The 19 entry points of the frame-file library, buffer number first. Each
// does for the saved frame file in that buffer what the driver export of the
// same stem does for the card's frames; no failure crosses the boundary.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "driver/frame_records.h"
#include "qvfil/file_library.h"
#include "qvfil/qvfil_interface.h"
#include "tavik/c_export.h"

namespace {

using driver::FrameRecords;
using tavik::CopyText;
using tavik::Guarded;
using tavik::TextArg;
using qvfil::FileLibrary;
using qvfil::kFileLibraryTextSize;

// The reading entry points give this when there is no file, when a required pointer is null or
// when the call throws. FileLibrary::FrameHeader returns the same status for a frame number
// outside the file.
constexpr int32_t kInvalid = int32_t(FrameRecords::kStatusInvalid);
// Handed to Guarded by the saving entry points, so that a throw reads as a refused save and not as
// the 0 with which FilSaveFrameToBuf reports success.
constexpr int32_t kRefused = -200;

// Built on the first call, which C++ does once even when threads race for it. The entry points
// must share this one object: the header text kept by FilGetHeaderSize and the extremes kept by
// FilCalcFrameMinMax are picked up by later calls.
FileLibrary& Library() {
  static FileLibrary library;
  return library;
}

}  // namespace

// Has no result of its own: the extremes stay in the buffer and reach later reads through the
// frames that FileLibrary::Frames hands out. Giving the buffer another source drops them, so the
// call must then be repeated.
TAVIK_C_EXPORT void FilCalcFrameMinMax(int32_t buf, const char* source, int32_t beginZ, int32_t endZ) {
  Guarded([&] { Library().CalcFrameMinMax(buf, TextArg(source), beginZ, endZ); });
}

TAVIK_C_EXPORT void FilGetHeader(int32_t buf, const char* source, const char* format, const char* name, char* value) {
  Guarded([&] {
    // Emptied before the lookup, so that a throw in Header leaves an empty text and not the
    // caller's old bytes. The caller's buffer has to hold kFileLibraryTextSize characters.
    CopyText(value, "", kFileLibraryTextSize);
    CopyText(value, Library().Header(buf, TextArg(source), TextArg(format), TextArg(name)), kFileLibraryTextSize);
  });
}

TAVIK_C_EXPORT void FilGetTriggerPosition(int32_t buf, const char* source, int32_t z, int32_t* trigOutPos,
                                      int32_t* trigPos) {
  Guarded([&] {
    // Both stay 0 when the buffer has no file, because TriggerPosition then returns without
    // touching them.
    int32_t out = 0, pos = 0;
    Library().TriggerPosition(buf, TextArg(source), z, out, pos);
    if (trigOutPos) *trigOutPos = out;
    if (trigPos) *trigPos = pos;
  });
}

TAVIK_C_EXPORT int32_t FilGetFrameHeader(int32_t buf, const char* source, int32_t z, uint32_t* ticks, char* dateTime) {
  return Guarded(kInvalid, [&] {
    uint32_t t = 0;
    std::string text;
    const int32_t result = Library().FrameHeader(buf, TextArg(source), z, t, text);
    // Written for a refused frame too: FrameHeader has then set the ticks to 0 and the text to
    // empty, so the caller sees no values of an earlier frame.
    if (ticks) *ticks = t;
    CopyText(dateTime, text, kFileLibraryTextSize);
    return result;
  });
}

TAVIK_C_EXPORT int32_t FilGetData(int32_t buf, const char* source, const char* format, int32_t z, double* data,
                              double* timeStamp) {
  return Guarded(kInvalid, [&] {
    // Stays 0, and is still handed out, when there is no file or no data pointer and nothing is
    // read.
    double stamp = 0;
    auto frames = Library().Frames(buf, TextArg(source));
    const int32_t result =
        frames && data ? int32_t(driver::ReadFrameData(*frames, TextArg(format), driver::FrameOfNumber(z), data, stamp)) : kInvalid;
    if (timeStamp) *timeStamp = stamp;
    return result;
  });
}

TAVIK_C_EXPORT int32_t FilGetPointsWithMask(int32_t buf, const char* source, const char* format, int32_t z, int32_t p0,
                                        int32_t p1, int32_t minMax, int32_t pointNum, int32_t* points,
                                        double* dataMin, double* dataMax, int32_t* mask, double* timeStamp) {
  return Guarded(kInvalid, [&] {
    double stamp = 0;
    auto frames = Library().Frames(buf, TextArg(source));
    int32_t result = kInvalid;
    // All four output arrays are required, since the reader fills them together; only the time
    // stamp may be left out.
    if (frames && points && dataMin && dataMax && mask)
      result = int32_t(driver::ReadPointsWithMask(*frames, TextArg(format), driver::FrameOfNumber(z), p0, p1, minMax, pointNum, points,
                                                  dataMin, dataMax, mask, stamp));
    if (timeStamp) *timeStamp = stamp;
    return result;
  });
}

TAVIK_C_EXPORT void FilGetMinMax(int32_t buf, const char* source, const char* format, int32_t z, int32_t n0,
                             int32_t n1, int32_t* nMin, int32_t* nMax, double* min, double* max) {
  Guarded([&] {
    // Index -1 with value 0 is what the caller gets when no file is loaded. The results go through
    // locals so that each of the four pointers may be null.
    int32_t indexes[2] = {-1, -1};
    double values[2] = {0, 0};
    if (auto frames = Library().Frames(buf, TextArg(source)))
      driver::FindMinMax(*frames, TextArg(format), driver::FrameOfNumber(z), n0, n1, indexes[0], indexes[1], values[0], values[1]);
    if (nMin) *nMin = indexes[0];
    if (nMax) *nMax = indexes[1];
    if (min) *min = values[0];
    if (max) *max = values[1];
  });
}

TAVIK_C_EXPORT void FilGetEdge(int32_t buf, const char* source, const char* format, int32_t z, int32_t n0, int32_t n1,
                           int32_t fall, double threshold, int32_t* nEdge, double* edge) {
  Guarded([&] {
    // As in FilGetMinMax, -1 means that no index was found for lack of a file.
    int32_t index = -1;
    double value = 0;
    if (auto frames = Library().Frames(buf, TextArg(source)))
      driver::FindEdge(*frames, TextArg(format), driver::FrameOfNumber(z), n0, n1, fall, threshold, index, value);
    if (nEdge) *nEdge = index;
    if (edge) *edge = value;
  });
}

TAVIK_C_EXPORT void FilGetPeaks(int32_t buf, const char* source, const char* format, int32_t z, int32_t n0, int32_t n1,
                            int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks) {
  Guarded([&] {
    // Both arrays are needed. Without a file they keep their contents, as there is no count of
    // peaks to return.
    if (!nPeaks || !peaks) return;
    if (auto frames = Library().Frames(buf, TextArg(source)))
      driver::FindPeaks(*frames, TextArg(format), driver::FrameOfNumber(z), n0, n1, separation, peakNum, nPeaks, peaks);
  });
}

TAVIK_C_EXPORT void FilGetFlatness(int32_t buf, const char* source, double* ampl, double* phase) {
  Guarded([&] {
    const auto file = Library().File(buf, TextArg(source));
    if (!file || !ampl || !phase) return;
    // Each array must have room for one double per point of the file. Parse sizes both lists to
    // the point count and fills them with zeros, so a file without a flatness record yields zeros
    // here.
    std::copy(file->FlatnessAmpl().begin(), file->FlatnessAmpl().end(), ampl);
    std::copy(file->FlatnessPhase().begin(), file->FlatnessPhase().end(), phase);
  });
}

// More than a query: it builds the header for the range and keeps it in the buffer, where
// FilSaveHeaderToBuf finds it. The size leaves out the terminator and is 0 without a file.
TAVIK_C_EXPORT int32_t FilGetHeaderSize(int32_t buf, const char* source, int32_t beginZ, int32_t endZ) {
  return Guarded(0, [&] { return Library().HeaderSize(buf, TextArg(source), beginZ, endZ); });
}

// The caller sized the buffer with FilGetHeaderSize + 1: the whole text and
// its terminator are written.
TAVIK_C_EXPORT void FilSaveHeaderToBuf(int32_t buf, const char* source, char* headerBuf) {
  Guarded([&] {
    if (!headerBuf) return;
    // This is the text of the last FilGetHeaderSize call for the same source, so the range given
    // there decides what is written here.
    const std::string text = Library().LastHeader(buf, TextArg(source));
    // c_str() ends in a zero byte at position size(), so the extra byte copied is the terminator;
    // an empty text still writes that one byte.
    std::memcpy(headerBuf, text.c_str(), text.size() + 1);
  });
}

TAVIK_C_EXPORT int32_t FilSaveHeader(int32_t buf, const char* source, int32_t beginZ, int32_t endZ, const char* name) {
  return Guarded(kRefused, [&] { return Library().SaveHeader(buf, TextArg(source), beginZ, endZ, TextArg(name)); });
}

TAVIK_C_EXPORT int32_t FilSaveFrame(int32_t buf, const char* source, int32_t beginZ, int32_t endZ, const char* name) {
  return Guarded(kRefused, [&] { return Library().SaveFrame(buf, TextArg(source), beginZ, endZ, TextArg(name)); });
}

// Builds the same bytes as FilSaveFrameToBuf only to measure them, so equal arguments give exactly
// the room that call needs. A range that leaves the file gives 0.
TAVIK_C_EXPORT int32_t FilGetBufSize(int32_t buf, const char* source, int32_t beginZ, int32_t endZ) {
  return Guarded(0, [&] { return int32_t(Library().FrameBytes(buf, TextArg(source), beginZ, endZ).size()); });
}

TAVIK_C_EXPORT int32_t FilGetTimeBufSize(int32_t buf, const char* source, int32_t beginZ, int32_t endZ) {
  return Guarded(0, [&] {
    const auto file = Library().File(buf, TextArg(source));
    const size_t bytes = Library().FrameBytes(buf, TextArg(source), beginZ, endZ).size();
    // FrameBytes holds whole records only, so the division gives the number of frames, and the
    // product is the number of samples, not bytes: 3 frames of 1024 points give 3 * 1024 = 3072.
    return file ? int32_t(bytes / (sizeof(driver::FrameAttr) + 4 * size_t(file->Points())) * size_t(file->Points()))
                : 0;
  });
}

TAVIK_C_EXPORT int32_t FilSaveFrameToBuf(int32_t buf, const char* source, int32_t beginZ, int32_t endZ, char* frameBuf) {
  return Guarded(kRefused, [&] {
    const std::string bytes = Library().FrameBytes(buf, TextArg(source), beginZ, endZ);
    // Empty bytes mean no file or a range that leaves it; both are refused before anything is
    // copied.
    if (bytes.empty() || !frameBuf) return kRefused;
    // Binary records without a terminator, the frame with the highest index first.
    std::memcpy(frameBuf, bytes.data(), bytes.size());
    return 0;
  });
}

TAVIK_C_EXPORT int32_t FilSaveFlatness(int32_t buf, const char* source, const char* name) {
  return Guarded(kRefused, [&] { return Library().SaveFlatness(buf, TextArg(source), TextArg(name)); });
}

TAVIK_C_EXPORT int32_t FilSaveDateTime(int32_t buf, const char* source, int32_t endZ, const char* name) {
  return Guarded(kRefused, [&] { return Library().SaveDateTime(buf, TextArg(source), endZ, TextArg(name)); });
}

// Every entry point has exactly the type the drivers bind it as.
TAVIK_CHECK_C_EXPORTS(QVFIL_INTERFACE)
