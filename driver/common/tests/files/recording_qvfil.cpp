// A stand-in frame-file library that records every call's arguments and
// answers with fixed values. Built once with every entry point and once
// without FilGetPeaks.
#include <cstdint>
#include <cstring>
#include <string>

#include "qvfil/qvfil_interface.h"

namespace {

std::string calls;

void Record(const std::string& line) { calls += line + "\n"; }
std::string S(const char* text) { return text ? text : "(null)"; }
std::string I(int32_t v) { return std::to_string(v); }

}  // namespace

#define REC_EXPORT extern "C" __attribute__((visibility("default")))

// The calls so far, one line each, into out (size bytes); their length.
REC_EXPORT int32_t RecorderCalls(char* out, int32_t size) {
  if (out && size > 0) {
    const size_t n = std::min(calls.size(), size_t(size - 1));
    std::memcpy(out, calls.data(), n);
    out[n] = '\0';
  }
  return int32_t(calls.size());
}
REC_EXPORT void RecorderClear() { calls.clear(); }

REC_EXPORT void FilCalcFrameMinMax(int32_t buf, const char* source, int32_t beginZ, int32_t endZ) {
  Record("CalcFrameMinMax " + I(buf) + " " + S(source) + " " + I(beginZ) + " " + I(endZ));
}
REC_EXPORT void FilGetHeader(int32_t buf, const char* source, const char* format, const char* name, char* value) {
  Record("GetHeader " + I(buf) + " " + S(source) + " " + S(format) + " " + S(name));
  const std::string key = S(name);
  // A value longer than a driver's value buffer.
  std::string text = key == "ZNum" ? "5" : key == "FrameReverse" ? "On" : key == "Long" ? std::string(600, 'v') : "h";
  std::memcpy(value, text.c_str(), text.size() + 1);
}
REC_EXPORT void FilGetTriggerPosition(int32_t buf, const char* source, int32_t z, int32_t* trigOutPos,
                                      int32_t* trigPos) {
  Record("GetTriggerPosition " + I(buf) + " " + S(source) + " " + I(z));
  *trigOutPos = 11;
  *trigPos = 12;
}
REC_EXPORT int32_t FilGetFrameHeader(int32_t buf, const char* source, int32_t z, uint32_t* ticks, char* dateTime) {
  Record("GetFrameHeader " + I(buf) + " " + S(source) + " " + I(z));
  *ticks = 77;
  std::strcpy(dateTime, "2026/12/17 3:00:00");
  return 0x180;
}
REC_EXPORT int32_t FilGetData(int32_t buf, const char* source, const char* format, int32_t z, double* data,
                              double* timeStamp) {
  Record("GetData " + I(buf) + " " + S(source) + " " + S(format) + " " + I(z));
  data[0] = 1.5;
  *timeStamp = -7;
  return 0x42;
}
REC_EXPORT int32_t FilGetPointsWithMask(int32_t buf, const char* source, const char* format, int32_t z, int32_t p0,
                                        int32_t p1, int32_t minMax, int32_t pointNum, int32_t* points, double*,
                                        double*, int32_t*, double* timeStamp) {
  Record("GetPointsWithMask " + I(buf) + " " + S(source) + " " + S(format) + " " + I(z) + " " + I(p0) + " " +
         I(p1) + " " + I(minMax) + " " + I(pointNum));
  // The PointNum + 1 points a library may write, so callers can see where they land.
  for (int32_t k = 0; points && k <= pointNum; ++k) points[k] = 1000 + k;
  *timeStamp = -3;
  return 0x02;
}
REC_EXPORT void FilGetMinMax(int32_t buf, const char* source, const char* format, int32_t z, int32_t n0, int32_t n1,
                             int32_t* nMin, int32_t* nMax, double* min, double* max) {
  Record("GetMinMax " + I(buf) + " " + S(source) + " " + S(format) + " " + I(z) + " " + I(n0) + " " + I(n1));
  *nMin = 1, *nMax = 2, *min = -1, *max = 1;
}
REC_EXPORT void FilGetEdge(int32_t buf, const char* source, const char* format, int32_t z, int32_t n0, int32_t n1,
                           int32_t fall, double threshold, int32_t* nEdge, double* edge) {
  Record("GetEdge " + I(buf) + " " + S(source) + " " + S(format) + " " + I(z) + " " + I(n0) + " " + I(n1) + " " +
         I(fall) + " " + std::to_string(threshold));
  *nEdge = 9, *edge = 0.25;
}
#ifndef RECORDER_WITHOUT_PEAKS
REC_EXPORT void FilGetPeaks(int32_t buf, const char* source, const char* format, int32_t z, int32_t n0, int32_t n1,
                            int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks) {
  Record("GetPeaks " + I(buf) + " " + S(source) + " " + S(format) + " " + I(z) + " " + I(n0) + " " + I(n1) + " " +
         I(separation) + " " + I(peakNum));
  nPeaks[0] = 4, peaks[0] = 2.5;
}
#endif
REC_EXPORT void FilGetFlatness(int32_t buf, const char* source, double* ampl, double* phase) {
  Record("GetFlatness " + I(buf) + " " + S(source));
  ampl[0] = 0.5, phase[0] = -0.5;
}
REC_EXPORT int32_t FilGetHeaderSize(int32_t buf, const char* source, int32_t beginZ, int32_t endZ) {
  Record("GetHeaderSize " + I(buf) + " " + S(source) + " " + I(beginZ) + " " + I(endZ));
  return 1500;
}
REC_EXPORT void FilSaveHeaderToBuf(int32_t buf, const char* source, char* headerBuf) {
  Record("SaveHeaderToBuf " + I(buf) + " " + S(source));
  std::memset(headerBuf, 'h', 1500);
  headerBuf[1500] = '\0';
}
REC_EXPORT int32_t FilSaveHeader(int32_t buf, const char* source, int32_t beginZ, int32_t endZ, const char* name) {
  Record("SaveHeader " + I(buf) + " " + S(source) + " " + I(beginZ) + " " + I(endZ) + " " + S(name));
  return -254;
}
REC_EXPORT int32_t FilSaveFrame(int32_t buf, const char* source, int32_t beginZ, int32_t endZ, const char* name) {
  Record("SaveFrame " + I(buf) + " " + S(source) + " " + I(beginZ) + " " + I(endZ) + " " + S(name));
  return -250;
}
REC_EXPORT int32_t FilGetBufSize(int32_t, const char*, int32_t, int32_t) { return 0; }
REC_EXPORT int32_t FilGetTimeBufSize(int32_t, const char*, int32_t, int32_t) { return 0; }
REC_EXPORT int32_t FilSaveFrameToBuf(int32_t, const char*, int32_t, int32_t, char*) { return 0; }
REC_EXPORT int32_t FilSaveFlatness(int32_t buf, const char* source, const char* name) {
  Record("SaveFlatness " + I(buf) + " " + S(source) + " " + S(name));
  return -258;
}
REC_EXPORT int32_t FilSaveDateTime(int32_t buf, const char* source, int32_t endZ, const char* name) {
  Record("SaveDateTime " + I(buf) + " " + S(source) + " " + I(endZ) + " " + S(name));
  return 0;
}
