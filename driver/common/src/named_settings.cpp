/*
 * Text helpers for settings kept as comma-separated lists or as name=value tables. The list
 * functions pick an entry by name or by size, and Lookup and Store read and change a table. Lookup
 * also answers names in underscores, which ask for the line count or for a line by its index.
 */
#include "driver/named_settings.h"

#include <algorithm>
#include <cctype>

namespace driver::named_settings {
namespace {

// The decimal number of a whole text (optional sign, digits only); -1 for
// anything else, so that it names no line.
long long DecimalIndex(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return -1;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    value = value * 10 + (text[i] - '0');
    // Stops long before the multiplication could overflow.
    if (value > (1LL << 40)) return -1;
  }
  return negative ? -value : value;
}

}  // namespace

// Returns the spelling of the list, not that of the caller. A blank list has no entries, even for
// an empty value.
std::optional<std::string> FindListEntry(std::string_view list, std::string_view value) {
  if (tavik::Trim(list).empty()) return std::nullopt;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = list.substr(start, end - start);
    if (tavik::SameText(entry, value)) return std::string(entry);
    start = end + 1;
  }
  return std::nullopt;
}

// Expects falling values: "10,5,2" gives 5 for a value of 6. If no entry is small enough, the last
// one is returned.
std::string FirstEntryAtMost(std::string_view list, long double value) {
  std::string entry;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(',', start), list.size());
    entry = std::string(list.substr(start, end - start));
    if (tavik::EngToFloatDef(entry, 0) <= value) break;
    start = end + 1;
  }
  return entry;
}

std::string Lookup(const tavik::TMyStringList& table, const std::string& name) {
  if (name.size() > 2 && name.front() == '_' && name.back() == '_') {
    if (tavik::SameText(name, "_Count_")) return std::to_string(table.Count());
    const long long k = DecimalIndex(std::string_view(name).substr(1, name.size() - 2));
    return k >= 0 && k < table.Count() ? table.Get(static_cast<int>(k)) : std::string();
  }
  return table.Value(name);
}

void Store(tavik::TMyStringList& table, const std::string& name, const std::string& value) {
  const int index = table.IndexOfName(name);
  if (index < 0)
    table.Add(name + "=" + value);
  else
    table.Put(index, table.Name(index) + "=" + value);
}

}  // namespace driver::named_settings
