#pragma once

#include <mutex>
#include <string>

#include "driver/drive_map.h"

namespace driver {

// The driver's debug log: the text file "C:\temp\debugbuf.txt", read and
// written whole for every line (lines end in CR LF). Every failure is ignored:
// the driver runs on without a log.
class DebugLog {
 public:
  static constexpr const char* kFile = "C:\\temp\\debugbuf.txt";

  explicit DebugLog(DriveMap drives) : drives_(std::move(drives)) {}

  // Empties the file, then logs the line.
  void Reset(const std::string& firstLine);
  // Appends one line.
  void Log(const std::string& line);

 private:
  DriveMap drives_;
  std::mutex mutex_;
};

}  // namespace driver
