#pragma once

// The instrument's disks as the file views see them: drives C: to Z: whose
// root folders exist, folders read through the drive mapping, and every path
// a view reports a drive path ("C:\temp\a.iqt"). The process's current
// folder is never changed.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace tavik::files {

// The drives whose roots exist, as "C:\" .. "Z:\".
std::vector<std::string> DriveRootPaths();

// A folder can be entered when it exists and can be opened for reading.
bool CanEnter(const std::string& drivePath);
bool IsExistingFolder(const std::string& drivePath);
// The host path of a drive path; none when it is no drive path.
std::optional<std::string> HostPath(const std::string& drivePath);
// The drive path of an existing entry in its stored spelling ("c:/TEMP" ->
// "C:\temp"); none when it does not map.
std::optional<std::string> CanonicalDrivePath(const std::string& drivePath);

// A comma-separated list of extensions without the dot, or "*". False for an
// empty filter; true when an entry is "*" or "." + entry is the name's
// extension (from its last "."), without regard to case.
bool MatchesFilter(const std::string& filter, const std::string& name);

// Folder and name joined with one "\" between them.
std::string JoinPath(const std::string& folder, const std::string& name);
// Everything up to and including the last "\" or ":" ("C:\temp\" of
// "C:\temp\a.iqt"); empty when there is none.
std::string ExtractFilePath(const std::string& path);
// The folder of a file path without a trailing "\", except at a drive root
// ("C:\temp" of "C:\temp\a.iqt", "C:\" of "C:\a.iqt").
std::string FolderOfFile(const std::string& path);

struct FolderItem {
  std::string name;
  std::string path;  // drive path
  bool folder = false;
  bool hasSubFolders = false;
  // From the entry's status: size in bytes and last write time; none when
  // its status cannot be read.
  std::optional<int64_t> size;
  std::optional<std::time_t> modified;
};

// The items of a folder: its sub-folders when folders is set, and its files
// that match the filter; hidden entries (names beginning with ".") are left
// out. In the order folders first, then names without regard to case. None
// when the folder cannot be read.
std::optional<std::vector<FolderItem>> ReadFolder(const std::string& drivePath, const std::string& filter,
                                                  bool folders);

// The list's size column: "%8d" of (size div 1024) + 1 followed by "KB".
std::string SizeText(int64_t size);
// The list's date column in local time: "yy/mm/dd hh:nn".
std::string ModifiedText(std::time_t modified);

}  // namespace tavik::files
