#pragma once

#include <cstdint>
#include <span>

#include "suffixdto.h"

namespace vond {

inline constexpr int32_t kUnitListCount = 11;

// The unit names that one value-with-unit parameter accepts, in stored
// order; the places after the last name are null.
struct UnitListRow {
  const char* names[SuffixDto::kMaxUnits];
};

// The unit lists of the command set.
std::span<const UnitListRow> UnitListRows();

}  // namespace vond
