/*
 * Stores a value under its name; an empty value is kept as a bare "name=" line, which replaces the
 * line that was there.
 */
#include "menu/put_entry.h"

#include <string>

namespace tavik {

void PutEntry(TMyStringList& table, std::string_view name, std::string_view value) {
  if (!value.empty()) {
    table.SetValue(name, value);
    return;
  }
  const std::string emptyLine = std::string(name) + "=";
  const int index = table.IndexOfName(name);
  if (index >= 0) {
    if (table.Get(index) == emptyLine) return;
    table.Delete(index);
  }
  table.Add(emptyLine);
}

}  // namespace tavik
