#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/frame_file_library.h"

namespace driver {

// The frame-file library's calls as the model drivers make them: on the
// driver's buffer, for a file by name, with frame numbers Z. Each call whose
// library or entry point is missing gives what a driver gives without a
// source: status 1, header size 0, save result -200, texts empty and other
// outputs as the caller set them.
namespace file_calls {

// Texts the library writes hold at most 1024 bytes with the terminator;
// header values and date-times passed on are cut to 255 characters.
inline constexpr size_t kMaxValueText = 255;

std::string Header(const FrameFileLibrary* lib, const std::string& file, std::string_view format,
                   std::string_view name);
void TriggerPosition(const FrameFileLibrary* lib, const std::string& file, int32_t z, int32_t& trigOutPos,
                     int32_t& trigPos);
uint32_t FrameHeader(const FrameFileLibrary* lib, const std::string& file, int32_t z, uint32_t& ticks,
                     std::string& dateTime);
uint32_t Data(const FrameFileLibrary* lib, const std::string& file, std::string_view format, int32_t z,
              double* data, double& timeStamp);
uint32_t PointsWithMask(const FrameFileLibrary* lib, const std::string& file, std::string_view format, int32_t z,
                        int32_t p0, int32_t p1, int32_t minMax, int32_t pointNum, const int32_t* points,
                        double* dataMin, double* dataMax, int32_t* mask, double& timeStamp);
void MinMax(const FrameFileLibrary* lib, const std::string& file, std::string_view format, int32_t z, int32_t n0,
            int32_t n1, int32_t& nMin, int32_t& nMax, double& min, double& max);
void Edge(const FrameFileLibrary* lib, const std::string& file, std::string_view format, int32_t z, int32_t n0,
          int32_t n1, int32_t fall, double threshold, int32_t& nEdge, double& edge);
void Peaks(const FrameFileLibrary* lib, const std::string& file, std::string_view format, int32_t z, int32_t n0,
           int32_t n1, int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks);
void Flatness(const FrameFileLibrary* lib, const std::string& file, double* ampl, double* phase);
int32_t HeaderSize(const FrameFileLibrary* lib, const std::string& file, int32_t beginZ, int32_t endZ);
// buffer is emptied first.
void SaveHeaderToBuf(const FrameFileLibrary* lib, const std::string& file, char* buffer);
int32_t SaveHeader(const FrameFileLibrary* lib, const std::string& file, int32_t beginZ, int32_t endZ,
                   const std::string& name);
int32_t SaveFrame(const FrameFileLibrary* lib, const std::string& file, int32_t beginZ, int32_t endZ,
                  const std::string& name);
int32_t SaveFlatness(const FrameFileLibrary* lib, const std::string& file, const std::string& name);
int32_t SaveDateTime(const FrameFileLibrary* lib, const std::string& file, int32_t endZ, const std::string& name);
void CalcFrameMinMax(const FrameFileLibrary* lib, const std::string& file, int32_t beginZ, int32_t endZ);

}  // namespace file_calls
}  // namespace driver
