#pragma once

#include <string_view>

#include "tavik/string_list.h"

namespace tavik {

// The menu's table write. A non-empty value is the string list's name=value
// write. An empty value is stored as the line name + "=": a line that is
// already exactly that stays, any other line of the name is deleted and
// name + "=" appended at the end. A cached empty value thus counts as known.
void PutEntry(TMyStringList& table, std::string_view name, std::string_view value);

}  // namespace tavik
