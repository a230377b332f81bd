#pragma once

#include <optional>
#include <string>

#include "win/export.h"

namespace win {

// The environment setting naming the folder that holds one root folder per
// drive: "C" for a fixed drive C:, "E.removable" for a removable drive E:
// (letters in either case). Unset: "tavik/drives" below the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share).
inline constexpr const char* kDrivesVariable = "TAVIK_DRIVES";

enum class DriveKind { None, Fixed, Removable };

// The folder holding the drive roots.
WIN_API std::string DrivesFolder();

// What drive C: to Z: is; None when its root folder does not exist.
WIN_API DriveKind GetDriveKind(char letter);

// The host folder of a drive, "" when the drive does not exist.
WIN_API std::string DriveRoot(char letter);

// Maps a drive path ("C:\temp\debugbuf.txt", either separator, any case) to
// its host path. Each part that names an existing entry with other case takes
// that entry's name; parts that do not exist yet stay as written. None when
// the text is no drive path, the drive does not exist, or ".." would leave
// the drive.
WIN_API std::optional<std::string> MapDrivePath(const std::string& drivePath);

// The host path of a file name a caller hands over, the one rule of every
// export that reads or writes a named file: a drive path (a letter and a
// colon first) through MapDrivePath, any other name as given. None for a
// drive path that maps nowhere (no such drive, ".." above its root): the
// name is refused, never used as written.
WIN_API std::optional<std::string> HostFilePath(const std::string& name);

// The drive path ("C:\temp\x.txt") of a host path below one of the drive
// roots; none for any other path.
WIN_API std::optional<std::string> ToDrivePath(const std::string& hostPath);

}  // namespace win
