/*
 * Searches the drive letters for the calibration folder and returns its drive path with a closing
 * backslash, or kDefaultCalFolder when no drive holds it. One search climbs from C over fixed
 * drives, the other descends from Z and takes removable drives too, so the two may settle on
 * different folders.
 */
#include "driver/calibration_folder.h"

#include <filesystem>
#include <optional>

namespace driver {

namespace {

// The folder's drive path when the drive's root holds it.
std::optional<std::string> CalFolderOn(const DriveMap& drives, char letter) {
  const std::string folder = std::string(1, letter) + ":\\" + kCalFolderName;
  const std::string host = drives.Resolve(folder);
  std::error_code error;
  if (!host.empty() && std::filesystem::is_directory(host, error)) return folder + "\\";
  return std::nullopt;
}

// An unset callback counts as no.
bool Holds(const std::function<bool(char)>& kind, char letter) { return kind && kind(letter); }

}  // namespace

std::string FindCalFolderOnFixedDrives(const DriveMap& drives) {
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (!Holds(drives.isFixedDrive, letter)) continue;
    if (auto folder = CalFolderOn(drives, letter)) return *folder;
  }
  return kDefaultCalFolder;
}

std::string FindCalFolderFromZ(const DriveMap& drives) {
  for (char letter = 'Z'; letter >= 'C'; --letter) {
    if (!Holds(drives.isFixedDrive, letter) && !Holds(drives.isRemovableDrive, letter)) continue;
    if (auto folder = CalFolderOn(drives, letter)) return *folder;
  }
  return kDefaultCalFolder;
}

}  // namespace driver
