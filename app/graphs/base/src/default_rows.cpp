#include "graphs/default_rows.h"

#include <string>

namespace tavik::graphs {

void AddDefaultRow(TMyStringList& settings, const DefaultRow& row) {
  const std::string key = row.key;
  if (row.items) settings.Add(key + ":_Items_=" + row.items);
  if (row.range) settings.Add(key + ":_Range_=" + row.range);
  settings.Add(key + "=" + row.value);
}

}  // namespace tavik::graphs
