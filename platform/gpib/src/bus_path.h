#pragma once

#include <string>

namespace gpib::bus {

// The bus socket: the object name "gpibbus" in this user's runtime folder
// (win/runtime_folder.h), under this user's id and TAVIK_OBJECT_PREFIX, so
// runs with different prefixes use different buses. "" with the reason in why.
std::string BusSocketPath(std::string& why);

}  // namespace gpib::bus
