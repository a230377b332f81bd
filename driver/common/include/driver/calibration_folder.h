#pragma once

#include <string>

#include "driver/drive_map.h"

namespace driver {

inline constexpr const char* kCalFolderName = "__VeskCalData__";
inline constexpr const char* kDefaultCalFolder = "C:\\__VeskCalData__\\";

// The calibration folder on the first fixed drive from C: to Z: whose root
// holds it, as a drive path with a trailing backslash; the default when no
// drive holds it.
std::string FindCalFolderOnFixedDrives(const DriveMap& drives);

// The same search from Z: down to C: over fixed and removable drives.
std::string FindCalFolderFromZ(const DriveMap& drives);

}  // namespace driver
