#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "familyb/board_io.h"

namespace driver::familyb {

// The decimating filters' coefficient tables of the family-B down-converters:
// 23 table files of the SYS folder ("Spn10M.TXT" .. "Zom400x.TXT"), kept one
// after the other in a store of 8192 entries, each table ended by 0.
inline constexpr size_t kCoefficientStoreEntries = 8192;
inline constexpr size_t kCoefficientTables = 23;

// Loads every table into store and its start into starts. A table that would
// overflow the store is left out (start -1) and logged; a missing file or a
// line that is no hexadecimal number throws std::runtime_error, logged first.
void LoadCoefficientTables(const std::function<std::string(const std::string& name)>& sysFilePath,
                           std::span<uint32_t, kCoefficientStoreEntries> store,
                           std::span<int32_t, kCoefficientTables> starts, DebugLog* log);

// The store index of the table a code names (without regard to case), -1
// for none or a table left out.
int32_t CoefficientTableStart(std::span<const int32_t, kCoefficientTables> starts, const std::string& code);

// The coefficient table code of a baseband span.
std::string CoefficientSpanCode(double bbSpan);

// The writes of the table from start up to its 0 entry: each entry's
// selector (high half) picks its register through addressOf; selectors 167,
// 175 and 191 are skipped.
std::vector<IoWrite> CoefficientWrites(std::span<const uint32_t, kCoefficientStoreEntries> store, int32_t start,
                                       const std::function<int32_t(uint32_t selector)>& addressOf);

}  // namespace driver::familyb
