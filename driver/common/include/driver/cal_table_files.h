#pragma once

// The calibration files whose formats every model driver shares: the
// synthesizer tables with their factory defaults and high parts, and the DC,
// I/Q and centre offset tables that self calibration writes back.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

// The synthesizer values L, M, N and LStep of one MHz.
using SyntheEntry = std::array<uint8_t, 4>;

// The letters of the files a reader looked for, found and missed.
struct FileLetters {
  std::string expected;
  std::string loaded;
  std::string missing;
};

// Reads one synthesizer table file of "<MHz>=<a>,<b>,<c>,<d>" lines into a
// table whose entry 0 belongs to baseMHz; the low 8 bits of each value are
// stored. A line that is not a frequency and four whole numbers, or whose
// frequency lies outside the table, is skipped. True when the file gave the
// table's last entry.
bool ReadSyntheTableFile(std::span<SyntheEntry> table, int32_t baseMHz, const std::string& hostPath);

// Reads synthesizer table n (1, 2 or 3) over its current values: the factory
// defaults "SyntheTable<n>.def" from sysFile, then "SyntheTable<n>.cal" (and
// for table 1 "SyntheTable1L.cal") from calFile; with highPart (table 1 of
// the models with the high band) also "SyntheTable1H.cal" unless the files
// before gave the last entry. sysFile and calFile give a name's host path.
FileLetters ReadSyntheTable(int n, std::span<SyntheEntry> table, bool highPart,
                            const std::function<std::string(const std::string&)>& sysFile,
                            const std::function<std::string(const std::string&)>& calFile);

// Synthesizer table n's frequency of entry 0 in MHz.
int32_t SyntheTableBaseMHz(int n);

// The DAC coefficients of "Dac.cal": YTO and YTF gain and offset (0 when
// absent or unreadable), and the OCXO DAC value when the file gives a whole
// number for it.
struct DacFile {
  double ytoGain = 0, ytoOffset = 0, ytfGain = 0, ytfOffset = 0;
  std::optional<int32_t> ocxoDac;
};
// None when the file cannot be read.
std::optional<DacFile> ReadDacFile(const std::string& hostPath);
// Sets the key "OcxoDac" of "Dac.cal" to value in decimal, replacing its
// line or adding one, and keeps every other line. A file that exists but
// cannot be read is left alone; a missing one is created only when asked.
void WriteDacFileOcxoDac(const std::string& hostPath, uint16_t value, bool createWhenMissing);

// A whole number that fits a 16-bit entry; anything else leaves the entry.
bool ReadInt16(std::string_view text, int16_t& entry);

// The hexadecimal number after the first "0x"; none without "0x", without
// digits or beyond 32 bits.
std::optional<int32_t> HexAfter0x(std::string_view text);

// The keys of the centre offset file in file order.
inline constexpr std::array<const char*, 8> kCenterOffsetKeys = {"IOffset1M",     "QOffset1M",    "IOffset500k",
                                                                 "QOffset500k",   "IqIOffset1M",  "IqQOffset1M",
                                                                 "IqIOffset500k", "IqQOffset500k"};

// Reads "<index>=<value>" lines of the indices first .. first + size - 1;
// false when the file cannot be read.
bool ReadOffsetTable(const std::string& hostPath, int32_t first, std::span<int16_t> table);
// Reads "<index>=<i>,<q>" lines of the indices first .. first + size - 1.
bool ReadIqOffsetTables(const std::string& hostPath, int32_t first, std::span<int16_t> i, std::span<int16_t> q);

// The lines of the offset files as the writers put them.
std::vector<std::string> CenterOffsetLines(const std::array<double, 8>& values);
std::vector<std::string> OffsetTableLines(int32_t first, std::span<const int16_t> table);
std::vector<std::string> IqOffsetTableLines(int32_t first, std::span<const int16_t> i, std::span<const int16_t> q);

}  // namespace driver
