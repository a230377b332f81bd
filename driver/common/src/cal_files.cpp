/*
 * Reads and writes the line-based calibration files. Text passes through layers: ReadTextLines
 * splits a file into lines, ReadCalLines drops the comments, and the keyed and indexed readers
 * take their values from what is left. A missing file is reported apart from an empty one, and
 * values that are absent or unreadable leave the caller's current ones in place, so defaults
 * should be set before reading.
 */
#include "driver/cal_files.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace driver {

bool CalFileExists(const std::string& hostPath) {
  std::error_code error;
  return !hostPath.empty() && std::filesystem::is_regular_file(hostPath, error);
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& hostPath) {
  if (!CalFileExists(hostPath)) return std::nullopt;
  // Binary mode with the carriage return removed by hand reads both line endings alike on every
  // platform.
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<std::vector<std::string>> ReadCalLines(const std::string& hostPath) {
  auto lines = ReadTextLines(hostPath);
  // Only a # in the first column marks a comment; after leading blanks it is ordinary text.
  if (lines) std::erase_if(*lines, [](const std::string& line) { return !line.empty() && line.front() == '#'; });
  return lines;
}

bool KeyedCalFile::Load(const std::string& hostPath) {
  // Cleared first, so a failed load leaves the object empty rather than holding the previous
  // file's keys.
  lines_.Clear();
  auto lines = ReadCalLines(hostPath);
  if (!lines) return false;
  for (const std::string& line : *lines) lines_.Add(line);
  return true;
}

double KeyedCalFile::Real(std::string_view key, double current) const {
  return Has(key) ? static_cast<double>(tavik::EngToFloatDef(Text(key), current)) : current;
}

int32_t KeyedCalFile::Integer(std::string_view key, int32_t current) const {
  return Has(key) ? tavik::StrToIntDef(Text(key), current) : current;
}

// Lines without "=", with an index out of range or refused by take are skipped and do not widen
// the returned span. The lines may come in any order, and a repeated index is passed to take
// again.
std::optional<IndexSpan> ReadIndexedLines(const std::string& hostPath, int32_t first, int32_t last,
                                          const std::function<bool(int32_t, std::string_view)>& take) {
  auto lines = ReadCalLines(hostPath);
  if (!lines) return std::nullopt;
  IndexSpan span;
  for (const std::string& line : *lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::optional<int32_t> index = tavik::TextToInt(std::string_view(line).substr(0, eq));
    if (!index || *index < first || *index > last) continue;
    if (!take(*index, std::string_view(line).substr(eq + 1))) continue;
    span.low = span.any ? std::min(span.low, *index) : *index;
    span.high = span.any ? std::max(span.high, *index) : *index;
    span.any = true;
  }
  return span;
}

bool ReadIndexedTable(const std::string& hostPath, int32_t first, std::span<double> table, bool edgeFill) {
  if (table.empty()) return CalFileExists(hostPath);
  const int32_t last = first + static_cast<int32_t>(table.size()) - 1;
  auto span = ReadIndexedLines(hostPath, first, last, [&](int32_t index, std::string_view value) {
    double& entry = table[size_t(index - first)];
    // Unreadable text keeps the entry's old value, but the index still counts towards the span.
    entry = static_cast<double>(tavik::EngToFloatDef(value, entry));
    return true;
  });
  if (!span) return false;
  // Example: with indices 0 to 4 and a file that holds only 1 and 3, entry 0 takes the value of 1
  // and entry 4 that of 3. Entry 2 lies inside the span and keeps its earlier value.
  if (edgeFill && span->any) {
    const double low = table[size_t(span->low - first)];
    const double high = table[size_t(span->high - first)];
    std::fill(table.begin(), table.begin() + (span->low - first), low);
    std::fill(table.begin() + (span->high - first) + 1, table.end(), high);
  }
  return true;
}

// Converts a table with whole steps to quarter steps by linear interpolation, holding the end
// values outside the old range. Example: with oldFirst 0, new index 10 gives x = 2.5, halfway
// between old[2] and old[3].
void ExpandQuarterSteps(std::span<const double> old, int32_t oldFirst, std::span<double> table, int32_t newFirst) {
  if (old.empty()) return;
  const double lastIndex = static_cast<double>(old.size() - 1);
  for (size_t i = 0; i < table.size(); ++i) {
    const double x = (newFirst + static_cast<double>(i)) / 4.0 - oldFirst;
    if (x <= 0) {
      table[i] = old.front();
    } else if (x >= lastIndex) {
      table[i] = old.back();
    } else {
      // x is below lastIndex here, so j + 1 is still a valid index.
      const size_t j = static_cast<size_t>(std::floor(x));
      const double fraction = x - static_cast<double>(j);
      table[i] = old[j] + fraction * (old[j + 1] - old[j]);
    }
  }
}

bool WriteCalLines(const std::string& hostPath, const std::vector<std::string>& lines) {
  if (hostPath.empty()) return false;
  tavik::TMyStringList list;
  for (const std::string& line : lines) list.Add(line);
  return list.SaveToFile(hostPath);
}

void DeleteCalFile(const std::string& hostPath) {
  if (hostPath.empty()) return;
  std::error_code error;
  // The error is ignored; a file that is already gone needs no handling.
  std::filesystem::remove(hostPath, error);
}

}  // namespace driver
