#pragma once

#include <functional>
#include <string>

namespace driver {

// How the drivers reach drive-letter paths ("C:\temp\debugbuf.txt"): the
// host path of a drive path (empty when its drive does not exist), and
// whether a drive letter names a fixed or a removable drive.
struct DriveMap {
  std::function<std::string(const std::string& drivePath)> hostPath;
  std::function<bool(char letter)> isFixedDrive;
  std::function<bool(char letter)> isRemovableDrive;
  // The drive path of a host path below a drive's root; empty for any other
  // path or when the map has none.
  std::function<std::string(const std::string& hostPath)> drivePathOf{};

  // The host path of a name that is a drive path; other names are host paths
  // already and come back unchanged.
  std::string Resolve(const std::string& name) const;
};

// True for "X:\..." and "X:/..." names.
bool IsDrivePath(const std::string& name);

}  // namespace driver
