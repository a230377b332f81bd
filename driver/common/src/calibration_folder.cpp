#include "driver/calibration_folder.h"

#include <filesystem>

namespace driver {

std::string FindCalFolderOnFixedDrives(const DriveMap& drives) {
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (!drives.isFixedDrive || !drives.isFixedDrive(letter)) continue;
    const std::string folder = std::string(1, letter) + ":\\" + kCalFolderName;
    const std::string host = drives.Resolve(folder);
    std::error_code error;
    if (!host.empty() && std::filesystem::is_directory(host, error)) return folder + "\\";
  }
  return kDefaultCalFolder;
}

}  // namespace driver
