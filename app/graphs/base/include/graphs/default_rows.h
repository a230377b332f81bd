#pragma once

// The default settings tables of the graphs, one row a setting.

#include "tavik/string_list.h"

namespace tavik::graphs {

inline constexpr const char* kOffOnItems = "Off,On";

// A setting's default: its value, after its ":_Items_" or ":_Range_" line
// when it has one (nullptr: none).
struct DefaultRow {
  const char* key;
  const char* value;
  const char* items;
  const char* range;
};

// Adds the row's lines to a settings table.
void AddDefaultRow(TMyStringList& settings, const DefaultRow& row);

}  // namespace tavik::graphs
