#pragma once

#include <cstdint>
#include <span>

namespace vond {

// The enumeration tables of the command set are labelled E1 to E174.
inline constexpr int32_t kEnumTableCount = 174;

// One pair of an enumeration table: the label's number, the mnemonic as
// declared (capitals: short form; the whole text: long form; trailing
// digits: a numeric suffix limit) and the value the scripts know it by.
struct EnumPairRow {
  int32_t table;
  const char* mnemonic;
  int32_t value;
};

// Every pair of every table, by label and within a table in stored order.
std::span<const EnumPairRow> EnumPairRows();

}  // namespace vond
