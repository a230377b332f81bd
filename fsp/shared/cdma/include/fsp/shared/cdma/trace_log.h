#pragma once

// The trace log of a CDMA library: each exported call and intermediate
// analysis results as 128-byte text records in a ring file
// "C:\temp\<library>.log", switched on by the line count L of
// "C:\temp\<library>.ini" (section "Log", key "Lines", default "0"), read
// once when the library is loaded: the trace is on for L >= 1000.
//
// Record 0 of the file holds the number of the record to write next
// ("%5d", spaces, CR LF); record r >= 1, at byte 128 r, holds "(%05d)" of
// r, the local time "%H%M%S", a space, the text cut to 112 characters and
// padded with spaces, CR LF. Records 1 .. L form the ring. A header that
// holds no number from 1 to L (a damaged file) writes record 1. The file
// is opened and closed for every record; every file error is silent, and
// the trace never changes a result. L is limited to 99999, the largest
// record number the five-digit fields hold.

#include <cstdint>
#include <string>

namespace fsp::cdma {

class TraceLog {
 public:
  // Reads the line count for the library of that name ("qvfsp1xevdo").
  explicit TraceLog(const std::string& libraryName);

  // The line count read at construction (0 when none could be read).
  int32_t lines() const { return lines_; }

  // Formats a text (printf style, into 256 bytes) and writes it as one
  // record when the trace is on.
  void Line(const char* format, ...) const __attribute__((format(printf, 2, 3)));

 private:
  void Write(const char* text) const;

  std::string logPath_;  // the drive path of the ring file
  int32_t lines_ = 0;
};

}  // namespace fsp::cdma
