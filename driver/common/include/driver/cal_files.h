#pragma once

// Readers and writers of the calibration text files. Every file is read as
// lines; a line that starts with "#" is a comment. A keyed file holds
// key=value lines looked up by key without regard to case; an indexed file
// holds index=value lines for a fixed index range. File contents are outside
// input: an index outside the range or a line that does not parse is
// skipped, and nothing is written outside a table.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tavik/string_list.h"

namespace driver {

bool CalFileExists(const std::string& hostPath);

// The file's lines without line ends; none when it cannot be read.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& hostPath);
// The same without comment lines ('#' first).
std::optional<std::vector<std::string>> ReadCalLines(const std::string& hostPath);

class KeyedCalFile {
 public:
  // False when the file cannot be read; then every key is missing.
  bool Load(const std::string& hostPath);
  bool Has(std::string_view key) const { return lines_.IndexOfName(key) >= 0; }
  // The value of a key, empty when it is missing.
  std::string Text(std::string_view key) const { return lines_.Value(key); }
  // Engineering-notation number, or the current value when the key is
  // missing or does not convert.
  double Real(std::string_view key, double current) const;
  // Integer, or the current value when the key is missing or not an integer.
  int32_t Integer(std::string_view key, int32_t current) const;

 private:
  tavik::TMyStringList lines_;
};

// The smallest and largest index an indexed file gave a value for.
struct IndexSpan {
  bool any = false;
  int32_t low = 0;
  int32_t high = 0;
};

// Hands every line "index=value" whose index lies in first..last to take;
// none when the file cannot be read. take returns false for a value it
// refused, which then does not count for the index span.
std::optional<IndexSpan> ReadIndexedLines(const std::string& hostPath, int32_t first, int32_t last,
                                          const std::function<bool(int32_t index, std::string_view value)>& take);

// Reads a table of reals for the indices first .. first + size - 1; a value
// that does not convert keeps the entry. With edge filling, entries below
// the smallest index read take its value and entries above the largest take
// that one. False when the file cannot be read.
bool ReadIndexedTable(const std::string& hostPath, int32_t first, std::span<double> table, bool edgeFill);

// The table of indices newFirst .. newFirst + size - 1 from an old table of
// quarter the resolution: entry k is the old table linearly interpolated at
// k / 4, held at the old table's first and last values beyond its ends.
void ExpandQuarterSteps(std::span<const double> old, int32_t oldFirst, std::span<double> table, int32_t newFirst);

// Replaces the file by the lines, each ended by CR LF. False on failure.
bool WriteCalLines(const std::string& hostPath, const std::vector<std::string>& lines);

// Deletes a file; a missing file is no failure.
void DeleteCalFile(const std::string& hostPath);

}  // namespace driver
