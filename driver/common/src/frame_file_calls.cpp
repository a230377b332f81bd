#include "driver/frame_file_calls.h"

#include <cstring>

namespace driver::file_calls {

namespace {

constexpr uint32_t kNoData = 1;
constexpr int32_t kNoSave = -200;
constexpr size_t kLibraryText = qvfil::kFileLibraryTextSize;

std::string Bounded(const char* text) {
  return std::string(text, strnlen(text, kLibraryText - 1)).substr(0, kMaxValueText);
}

// The entry point of the library, or null.
template <typename Fn>
Fn Entry(const FrameFileLibrary* lib, Fn FrameFileLibrary::*entry) {
  return lib ? lib->*entry : nullptr;
}

}  // namespace

std::string Header(const FrameFileLibrary* lib, const std::string& file, std::string_view format,
                   std::string_view name) {
  char value[kLibraryText] = {};
  if (auto call = Entry(lib, &FrameFileLibrary::getHeader))
    call(qvfil::kDriverFileBuffer, file.c_str(), std::string(format).c_str(), std::string(name).c_str(), value);
  return Bounded(value);
}

void TriggerPosition(const FrameFileLibrary* lib, const std::string& file, int32_t z, int32_t& trigOutPos,
                     int32_t& trigPos) {
  if (auto call = Entry(lib, &FrameFileLibrary::getTriggerPosition))
    call(qvfil::kDriverFileBuffer, file.c_str(), z, &trigOutPos, &trigPos);
}

uint32_t FrameHeader(const FrameFileLibrary* lib, const std::string& file, int32_t z, uint32_t& ticks,
                     std::string& dateTime) {
  auto call = Entry(lib, &FrameFileLibrary::getFrameHeader);
  if (!call) return kNoData;
  char text[kLibraryText] = {};
  const int32_t result = call(qvfil::kDriverFileBuffer, file.c_str(), z, &ticks, text);
  dateTime = Bounded(text);
  return uint32_t(result);
}

uint32_t Data(const FrameFileLibrary* lib, const std::string& file, std::string_view format, int32_t z,
              double* data, double& timeStamp) {
  auto call = Entry(lib, &FrameFileLibrary::getData);
  if (!call) return kNoData;
  return uint32_t(call(qvfil::kDriverFileBuffer, file.c_str(), std::string(format).c_str(), z, data, &timeStamp));
}

uint32_t PointsWithMask(const FrameFileLibrary* lib, const std::string& file, std::string_view format, int32_t z,
                        int32_t p0, int32_t p1, int32_t minMax, int32_t pointNum, const int32_t* points,
                        double* dataMin, double* dataMax, int32_t* mask, double& timeStamp) {
  auto call = Entry(lib, &FrameFileLibrary::getPointsWithMask);
  if (!call) return kNoData;
  return uint32_t(call(qvfil::kDriverFileBuffer, file.c_str(), std::string(format).c_str(), z, p0, p1, minMax, pointNum,
                       const_cast<int32_t*>(points), dataMin, dataMax, mask, &timeStamp));
}

void MinMax(const FrameFileLibrary* lib, const std::string& file, std::string_view format, int32_t z, int32_t n0,
            int32_t n1, int32_t& nMin, int32_t& nMax, double& min, double& max) {
  if (auto call = Entry(lib, &FrameFileLibrary::getMinMax))
    call(qvfil::kDriverFileBuffer, file.c_str(), std::string(format).c_str(), z, n0, n1, &nMin, &nMax, &min, &max);
}

void Edge(const FrameFileLibrary* lib, const std::string& file, std::string_view format, int32_t z, int32_t n0,
          int32_t n1, int32_t fall, double threshold, int32_t& nEdge, double& edge) {
  if (auto call = Entry(lib, &FrameFileLibrary::getEdge))
    call(qvfil::kDriverFileBuffer, file.c_str(), std::string(format).c_str(), z, n0, n1, fall, threshold, &nEdge, &edge);
}

void Peaks(const FrameFileLibrary* lib, const std::string& file, std::string_view format, int32_t z, int32_t n0,
           int32_t n1, int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks) {
  if (auto call = Entry(lib, &FrameFileLibrary::getPeaks))
    call(qvfil::kDriverFileBuffer, file.c_str(), std::string(format).c_str(), z, n0, n1, separation, peakNum, nPeaks,
         peaks);
}

void Flatness(const FrameFileLibrary* lib, const std::string& file, double* ampl, double* phase) {
  if (auto call = Entry(lib, &FrameFileLibrary::getFlatness)) call(qvfil::kDriverFileBuffer, file.c_str(), ampl, phase);
}

int32_t HeaderSize(const FrameFileLibrary* lib, const std::string& file, int32_t beginZ, int32_t endZ) {
  auto call = Entry(lib, &FrameFileLibrary::getHeaderSize);
  return call ? call(qvfil::kDriverFileBuffer, file.c_str(), beginZ, endZ) : 0;
}

void SaveHeaderToBuf(const FrameFileLibrary* lib, const std::string& file, char* buffer) {
  buffer[0] = '\0';
  if (auto call = Entry(lib, &FrameFileLibrary::saveHeaderToBuf)) call(qvfil::kDriverFileBuffer, file.c_str(), buffer);
}

int32_t SaveHeader(const FrameFileLibrary* lib, const std::string& file, int32_t beginZ, int32_t endZ,
                   const std::string& name) {
  auto call = Entry(lib, &FrameFileLibrary::saveHeader);
  return call ? call(qvfil::kDriverFileBuffer, file.c_str(), beginZ, endZ, name.c_str()) : kNoSave;
}

int32_t SaveFrame(const FrameFileLibrary* lib, const std::string& file, int32_t beginZ, int32_t endZ,
                  const std::string& name) {
  auto call = Entry(lib, &FrameFileLibrary::saveFrame);
  return call ? call(qvfil::kDriverFileBuffer, file.c_str(), beginZ, endZ, name.c_str()) : kNoSave;
}

int32_t SaveFlatness(const FrameFileLibrary* lib, const std::string& file, const std::string& name) {
  auto call = Entry(lib, &FrameFileLibrary::saveFlatness);
  return call ? call(qvfil::kDriverFileBuffer, file.c_str(), name.c_str()) : kNoSave;
}

int32_t SaveDateTime(const FrameFileLibrary* lib, const std::string& file, int32_t endZ, const std::string& name) {
  auto call = Entry(lib, &FrameFileLibrary::saveDateTime);
  return call ? call(qvfil::kDriverFileBuffer, file.c_str(), endZ, name.c_str()) : kNoSave;
}

void CalcFrameMinMax(const FrameFileLibrary* lib, const std::string& file, int32_t beginZ, int32_t endZ) {
  if (auto call = Entry(lib, &FrameFileLibrary::calcFrameMinMax)) call(qvfil::kDriverFileBuffer, file.c_str(), beginZ, endZ);
}

}  // namespace driver::file_calls
