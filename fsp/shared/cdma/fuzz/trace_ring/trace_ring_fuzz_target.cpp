// The fuzz target of a CDMA library's trace ring file: one input is a line
// count byte and the bytes of "C:\temp\<library>.log" as a damaged or
// foreign file may hold them. Writing one record must not fault and must
// follow the file's rule: the header's number when it lies in 1 .. L, else
// record 1, written at byte 128 r as "(%05d)" of r and closed by CR LF, and
// the header then naming the next record of the ring.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fsp/shared/cdma/trace_log.h"
#include "input_file.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;
constexpr int32_t kRecordSize = 128;
// The smallest count that switches the trace on.
constexpr int32_t kMinimumLines = 1000;

// The record the header of the file's bytes names, by the file's rule.
int32_t NamedRecord(const uint8_t* file, std::size_t size, int32_t lines) {
  char head[11] = {};
  std::memcpy(head, file, size < 10 ? size : 10);
  const long number = std::strtol(head, nullptr, 10);
  return number >= 1 && number <= lines ? int32_t(number) : 1;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte gives the ring's length, from the smallest on.
  const int32_t lines = kMinimumLines + data[0];
  const std::string profile = "[Log]\r\nLines=" + std::to_string(lines) + "\r\n";
  if (!tavikfuzz::DriveInputFile(reinterpret_cast<const uint8_t*>(profile.data()), profile.size(),
                                 "C/temp/fuzzring.ini", profile.size()) ||
      !tavikfuzz::DriveInputFile(data + 1, size - 1, "C/temp/fuzzring.log", kMaxInput)) {
    return 0;
  }
  const int32_t record = NamedRecord(data + 1, size - 1, lines);
  const fsp::cdma::TraceLog log("fuzzring");
  Check(log.lines() == lines);
  log.Line("record %d of %d", record, lines);

  std::ifstream file(tavikfuzz::DriveRoots() / "C/temp/fuzzring.log", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Check(bytes.size() >= std::size_t(kRecordSize) * std::size_t(record + 1));
  char expected[16];
  std::snprintf(expected, sizeof expected, "(%05d)", record);
  const std::size_t at = std::size_t(kRecordSize) * std::size_t(record);
  Check(bytes.compare(at, 7, expected) == 0);
  Check(bytes.compare(at + kRecordSize - 2, 2, "\r\n") == 0);
  std::snprintf(expected, sizeof expected, "%5d", record + 1 > lines ? 1 : record + 1);
  Check(bytes.compare(0, 5, expected) == 0);
  Check(bytes.compare(kRecordSize - 2, 2, "\r\n") == 0);
  return 0;
}
