#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qvfil/frame_file.h"

namespace qvfil {

// The library's buffers, each holding one read file: a request names its
// buffer and file; the file is read again when another name arrives (an
// empty name empties the buffer). A file that cannot be read answers every
// request with the request's failure value. Results are computed outside
// the buffers' lock, on the file as it was read.
class FileLibrary {
 public:
  static constexpr int32_t kBuffers = 10;

  // The file of buffer buf under that name; null when there is none.
  std::shared_ptr<const FrameFileData> File(int32_t buf, const std::string& name);
  // The file's frames with the extremes FilCalcFrameMinMax prepared.
  std::unique_ptr<FileFrames> Frames(int32_t buf, const std::string& name);
  // Prepares the power extremes of frames BeginZ .. EndZ.
  void CalcFrameMinMax(int32_t buf, const std::string& name, int32_t beginZ, int32_t endZ);

  std::string Header(int32_t buf, const std::string& name, const std::string& format, const std::string& key);
  void TriggerPosition(int32_t buf, const std::string& name, int32_t z, int32_t& trigOutPos, int32_t& trigPos);
  int32_t FrameHeader(int32_t buf, const std::string& name, int32_t z, uint32_t& ticks, std::string& dateTime);
  // The header text of frames BeginZ .. EndZ, kept for SaveHeaderToBuf; its length.
  int32_t HeaderSize(int32_t buf, const std::string& name, int32_t beginZ, int32_t endZ);
  // The text of the last HeaderSize of the buffer (the file's whole header
  // before any).
  std::string LastHeader(int32_t buf, const std::string& name);
  int32_t SaveHeader(int32_t buf, const std::string& name, int32_t beginZ, int32_t endZ, const std::string& to);
  int32_t SaveFrame(int32_t buf, const std::string& name, int32_t beginZ, int32_t endZ, const std::string& to);
  std::string FrameBytes(int32_t buf, const std::string& name, int32_t beginZ, int32_t endZ);
  int32_t SaveFlatness(int32_t buf, const std::string& name, const std::string& to);
  int32_t SaveDateTime(int32_t buf, const std::string& name, int32_t endZ, const std::string& to);

 private:
  struct Buffer {
    std::string name;
    std::shared_ptr<const FrameFileData> file;
    std::shared_ptr<const std::vector<driver::FrameMinMax>> extremes;
    std::string lastHeader;
  };
  // The buffer under the lock, read again for another name; null for a
  // buffer number outside 0 .. 9.
  Buffer* Take(int32_t buf, const std::string& name);
  std::vector<std::string> RangeHeader(const FrameFileData& file, int32_t beginZ, int32_t endZ) const;

  std::mutex mutex_;
  std::array<Buffer, kBuffers> buffers_;
};

// The date-time text of frame n of a file: the header's date-time moved by
// the frame's ticks from the newest frame; the header's own for n < 0.
std::string FrameDateTime(const FrameFileData& file, int32_t n);

// The host path of a file name: drive paths through the drive map, other
// names unchanged; "" for a drive path that maps nowhere, so that reading
// and writing it fail.
std::string HostPath(const std::string& name);

}  // namespace qvfil
