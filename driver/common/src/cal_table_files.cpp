/*
 * Reads and writes the individual calibration tables on top of the general line readers. Lines are
 * checked in full before anything is stored, so a faulty line leaves its entry unchanged, and
 * later files overwrite only the entries they list. The synthesizer tables use this to lay
 * calibration files over the defaults, and the letters returned tell which files were expected,
 * loaded or missing. The offset writers produce the same index=value lines that the offset readers
 * accept.
 */
#include "driver/cal_table_files.h"

#include <cstdio>
#include <limits>

#include "driver/cal_files.h"
#include "tavik/text_helpers.h"

namespace driver {

// Returns true only if some line filled the table's last entry. ReadSyntheTable takes this as the
// sign that the high part is already covered.
bool ReadSyntheTableFile(std::span<SyntheEntry> table, int32_t baseMHz, const std::string& hostPath) {
  auto lines = ReadCalLines(hostPath);
  if (!lines) return false;
  bool last = false;
  for (const std::string& line : *lines) {
    std::string rest = line;
    std::string frequency;
    tavik::SplitFirst(rest, "=", frequency);
    const std::optional<int32_t> mhz = tavik::TextToInt(tavik::Trim(frequency));
    if (!mhz || rest.empty()) continue;
    // The values are collected here first, so an incomplete line changes nothing in the table.
    std::array<int32_t, 4> values{};
    bool complete = true;
    for (size_t i = 0; i < values.size() && complete; ++i) {
      std::string number;
      if (rest.empty()) {
        complete = false;
        break;
      }
      tavik::SplitFirst(rest, ",", number);
      const std::optional<int32_t> value = tavik::TextToInt(tavik::Trim(number));
      complete = value.has_value();
      if (value) values[i] = *value;
    }
    // A line that is not a frequency with four integers is skipped.
    if (!complete || !rest.empty()) continue;
    // The 64-bit subtraction cannot overflow, however large the frequency in the file. Example:
    // with base 4231, the line for 4233 fills entry 2.
    const int64_t entry = int64_t(*mhz) - baseMHz;
    if (entry < 0 || entry >= int64_t(table.size())) continue;
    // Only the low byte is kept: 256 is stored as 0 and -1 as 255.
    for (size_t i = 0; i < values.size(); ++i) table[size_t(entry)][i] = static_cast<uint8_t>(values[i] & 0xFF);
    if (entry == int64_t(table.size()) - 1) last = true;
  }
  return last;
}

int32_t SyntheTableBaseMHz(int n) {
  constexpr int32_t kBases[3] = {4231, 3921, 4079};
  return n >= 1 && n <= 3 ? kBases[n - 1] : 0;
}

FileLetters ReadSyntheTable(int n, std::span<SyntheEntry> table, bool highPart,
                            const std::function<std::string(const std::string&)>& sysFile,
                            const std::function<std::string(const std::string&)>& calFile) {
  const std::string name = "SyntheTable" + std::to_string(n);
  const int32_t base = SyntheTableBaseMHz(n);
  const std::string letter = std::to_string(n);
  FileLetters letters;
  ReadSyntheTableFile(table, base, sysFile(name + ".def"));
  letters.expected = highPart ? letter + "H" : letter;
  const std::string upper = calFile(name + "H.cal");
  if (!CalFileExists(calFile(name + ".cal"))) {
    letters.missing += letter;
    if (highPart && !CalFileExists(upper)) letters.missing += "H";
    return letters;
  }
  letters.loaded += letter;
  bool last = ReadSyntheTableFile(table, base, calFile(name + ".cal"));
  // The read stands left of the || so that it runs in any case; with last first, a true value
  // would skip the file.
  if (n == 1) last = ReadSyntheTableFile(table, base, calFile(name + "L.cal")) || last;
  if (!highPart) return letters;
  // A small h means the high part came with the files already read, a capital H that it came from
  // its own file.
  if (last) {
    letters.loaded += "h";
  } else if (CalFileExists(upper)) {
    ReadSyntheTableFile(table, base, upper);
    letters.loaded += "H";
  } else {
    letters.missing += "H";
  }
  return letters;
}

// Fails only if the file cannot be loaded. Missing gains and offsets become 0, while ocxoDac stays
// empty if its key is missing or holds no integer, so a caller can tell that from a stored 0.
std::optional<DacFile> ReadDacFile(const std::string& hostPath) {
  KeyedCalFile file;
  if (!file.Load(hostPath)) return std::nullopt;
  DacFile dac;
  dac.ytoGain = file.Real("YtoGain", 0);
  dac.ytoOffset = file.Real("YtoOffset", 0);
  dac.ytfGain = file.Real("YtfGain", 0);
  dac.ytfOffset = file.Real("YtfOffset", 0);
  if (file.Has("OcxoDac")) dac.ocxoDac = tavik::TextToInt(file.Text("OcxoDac"));
  return dac;
}

void WriteDacFileOcxoDac(const std::string& hostPath, uint16_t value, bool createWhenMissing) {
  const bool exists = CalFileExists(hostPath);
  if (!exists && !createWhenMissing) return;
  tavik::TMyStringList lines;
  // A file that exists but cannot be loaded is left alone; saving now would replace its other
  // lines with this one key.
  if (exists && !lines.LoadFromFile(hostPath)) return;
  lines.SetValue("OcxoDac", std::to_string(value));
  lines.SaveToFile(hostPath);
}

bool ReadInt16(std::string_view text, int16_t& entry) {
  const std::optional<int32_t> value = tavik::TextToInt(text);
  // Numbers outside the 16-bit range are refused rather than cut, and the entry is left untouched.
  if (!value || *value < std::numeric_limits<int16_t>::min() || *value > std::numeric_limits<int16_t>::max())
    return false;
  entry = static_cast<int16_t>(*value);
  return true;
}

// Reads the digits after the first "0x" up to the first character that is not hexadecimal: "rev
// 0x1A2F end" gives 6703. All 32 bits are allowed, so 0xFFFFFFFF comes back as -1.
std::optional<int32_t> HexAfter0x(std::string_view text) {
  const size_t at = text.find("0x");
  if (at == std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  size_t digits = 0;
  for (size_t i = at + 2; i < text.size(); ++i, ++digits) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    value = value * 16 + static_cast<uint64_t>(digit);
    // Tested after each digit, so value cannot grow far enough to overflow its 64 bits, however
    // long the text.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// True means only that the file could be read. Entries it does not list, or lists with a bad
// number, keep their values.
bool ReadOffsetTable(const std::string& hostPath, int32_t first, std::span<int16_t> table) {
  const int32_t last = first + static_cast<int32_t>(table.size()) - 1;
  return ReadIndexedLines(
             hostPath, first, last,
             [&](int32_t index, std::string_view value) { return ReadInt16(value, table[size_t(index - first)]); })
      .has_value();
}

bool ReadIqOffsetTables(const std::string& hostPath, int32_t first, std::span<int16_t> i, std::span<int16_t> q) {
  const int32_t last = first + static_cast<int32_t>(std::min(i.size(), q.size())) - 1;
  return ReadIndexedLines(hostPath, first, last,
                          [&](int32_t index, std::string_view value) {
                            const size_t comma = value.find(',');
                            int16_t iValue = 0, qValue = 0;
                            if (comma == std::string_view::npos || !ReadInt16(value.substr(0, comma), iValue) ||
                                !ReadInt16(value.substr(comma + 1), qValue))
                              return false;
                            i[size_t(index - first)] = iValue;
                            q[size_t(index - first)] = qValue;
                            return true;
                          })
      .has_value();
}

std::vector<std::string> CenterOffsetLines(const std::array<double, 8>& values) {
  std::vector<std::string> lines;
  for (size_t k = 0; k < values.size(); ++k) {
    char text[96];
    // The values are matched to their keys by position, so the array must follow the order of
    // kCenterOffsetKeys.
    std::snprintf(text, sizeof text, "%s=%.2f", kCenterOffsetKeys[k], values[k]);
    lines.push_back(text);
  }
  return lines;
}

// With the same first index, ReadOffsetTable restores the table: first -30 and the values 5, 6
// give "-30=5" and "-29=6".
std::vector<std::string> OffsetTableLines(int32_t first, std::span<const int16_t> table) {
  std::vector<std::string> lines;
  for (size_t k = 0; k < table.size(); ++k)
    lines.push_back(std::to_string(first + int32_t(k)) + "=" + std::to_string(table[k]));
  return lines;
}

std::vector<std::string> IqOffsetTableLines(int32_t first, std::span<const int16_t> i, std::span<const int16_t> q) {
  std::vector<std::string> lines;
  // Stops at the shorter table, the same limit that ReadIqOffsetTables sets for its indices.
  for (size_t k = 0; k < std::min(i.size(), q.size()); ++k)
    lines.push_back(std::to_string(first + int32_t(k)) + "=" + std::to_string(i[k]) + "," + std::to_string(q[k]));
  return lines;
}

}  // namespace driver
