// The trace log's ring file.

#include "fsp/shared/cdma/trace_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "win/drives.h"
#include "win/profile.h"

namespace fsp::cdma {

namespace {

constexpr int32_t kRecordSize = 128;
constexpr int32_t kTextOffset = 14;
constexpr int32_t kTextSize = 112;
constexpr int32_t kMinimumLines = 1000;
constexpr int32_t kMaximumLines = 99999;

// A record of spaces closed by CR LF.
void Blank(char* record) {
  std::memset(record, ' ', kRecordSize - 2);
  record[kRecordSize - 2] = '\r';
  record[kRecordSize - 1] = '\n';
}

// The record to write: the header's number, or 1 for a new file or a
// number outside the ring.
int32_t RecordNumber(std::FILE* file, int32_t lines) {
  char head[11] = {};
  if (std::fread(head, 1, 10, file) == 0) return 1;
  const long number = std::strtol(head, nullptr, 10);
  return number >= 1 && number <= lines ? int32_t(number) : 1;
}

}  // namespace

TraceLog::TraceLog(const std::string& libraryName) : logPath_("C:\\temp\\" + libraryName + ".log") {
  const std::string text = win::ReadProfileString("Log", "Lines", "0", 256, "C:\\temp\\" + libraryName + ".ini");
  const long lines = std::strtol(text.c_str(), nullptr, 10);
  lines_ = lines > kMaximumLines ? kMaximumLines : (lines < 0 ? 0 : int32_t(lines));
}

void TraceLog::Line(const char* format, ...) const {
  if (lines_ < kMinimumLines) return;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Write(text);
}

void TraceLog::Write(const char* text) const {
  const auto path = win::MapDrivePath(logPath_);
  if (!path) return;
  std::FILE* file = std::fopen(path->c_str(), "r+b");
  if (file == nullptr) file = std::fopen(path->c_str(), "w+b");
  if (file == nullptr) return;

  const int32_t r = RecordNumber(file, lines_);
  char record[kRecordSize + 1];
  Blank(record);
  char field[16];
  std::snprintf(field, sizeof field, "(%05d)", r);
  std::memcpy(record, field, 7);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(field, sizeof field, "%H%M%S", &local);
  std::memcpy(record + 7, field, 6);
  const size_t length = std::strlen(text);
  std::memcpy(record + kTextOffset, text, length < size_t(kTextSize) ? length : size_t(kTextSize));

  char header[kRecordSize + 1];
  Blank(header);
  std::snprintf(field, sizeof field, "%5d", r + 1 > lines_ ? 1 : r + 1);
  std::memcpy(header, field, 5);

  if (std::fseek(file, long(kRecordSize) * r, SEEK_SET) == 0 && std::fwrite(record, 1, kRecordSize, file) == kRecordSize &&
      std::fseek(file, 0, SEEK_SET) == 0) {
    std::fwrite(header, 1, kRecordSize, file);
  }
  std::fclose(file);
}

}  // namespace fsp::cdma
