/*
 * Turns drive paths into host paths; other names pass unchanged, and a drive path gives an empty
 * string when hostPath is unset.
 */
#include "driver/drive_map.h"

#include <cctype>

namespace driver {

bool IsDrivePath(const std::string& name) {
  return name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
         (name[2] == '\\' || name[2] == '/');
}

std::string DriveMap::Resolve(const std::string& name) const {
  if (!IsDrivePath(name)) return name;
  return hostPath ? hostPath(name) : std::string();
}

}  // namespace driver
