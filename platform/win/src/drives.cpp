/*
 * Translates drive-letter paths to host paths and back. A drive is a subfolder of DrivesFolder
 * named after its letter, and it is looked up again on each call, so drives may come and go while
 * the program runs. Going to the host, names are matched without regard to case; going back, both
 * sides are made canonical and compared part by part.
 */
#include "win/drives.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "text_case.h"
#include "user_folders.h"

namespace win {
namespace fs = std::filesystem;

namespace {

constexpr const char* kRemovableSuffix = ".removable";

// Accepts C to Z in either case; A and B are no drives here.
bool IsDriveLetter(char letter) {
  char upper = static_cast<char>(detail::UpperLatin1(static_cast<unsigned char>(letter)));
  return upper >= 'C' && upper <= 'Z';
}

struct Drive {
  DriveKind kind = DriveKind::None;
  fs::path root;
};

// Looks the drive's folder up by name; a plain letter wins over a removable one.
Drive FindDrive(char letter) {
  if (!IsDriveLetter(letter)) return {};
  const std::string plain(1, letter);
  const std::string removable = plain + kRemovableSuffix;
  fs::path folder = DrivesFolder();
  std::error_code ec;
  Drive found;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_directory(ec)) continue;
    std::string name = entry.path().filename().string();
    if (detail::EqualNoCase(name, plain)) return Drive{DriveKind::Fixed, entry.path()};
    // Only remembered, because the plain folder may still come later in the unordered listing.
    if (detail::EqualNoCase(name, removable)) found = Drive{DriveKind::Removable, entry.path()};
  }
  return found;
}

// The entry of the folder whose name matches without regard to case (an
// exact match first); the part as written when there is none.
std::string MatchEntry(const fs::path& folder, const std::string& part) {
  std::error_code ec;
  if (fs::exists(folder / part, ec)) return part;
  std::vector<std::string> matches;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (detail::EqualNoCase(name, part)) matches.push_back(name);
  }
  if (matches.empty()) return part;
  // Directory order is unspecified, so sorting makes the choice repeatable: of "data" and "DATA",
  // a request for "Data" gets "DATA".
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

// Both slashes separate, and empty parts vanish: "\a\\b/" gives "a" and "b".
std::vector<std::string> SplitParts(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

std::string DrivesFolder() {
  if (const char* set = std::getenv(kDrivesVariable); set && *set) return set;
  return (detail::XdgBaseFolder("XDG_DATA_HOME", ".local/share") / "tavik" / "drives").string();
}

DriveKind GetDriveKind(char letter) { return FindDrive(letter).kind; }

std::string DriveRoot(char letter) { return FindDrive(letter).root.string(); }

std::optional<std::string> MapDrivePath(const std::string& drivePath) {
  // The text after the colon counts from the drive's root even without a slash, so "C:a" and
  // "C:\a" are the same.
  if (drivePath.size() < 2 || drivePath[1] != ':' || !IsDriveLetter(drivePath[0])) return std::nullopt;
  // A system call would end the path at the NUL and reach another file than the one named.
  if (drivePath.find('\0') != std::string::npos) return std::nullopt;
  Drive drive = FindDrive(drivePath[0]);
  if (drive.kind == DriveKind::None) return std::nullopt;
  std::vector<std::string> parts;
  for (const std::string& part : SplitParts(drivePath.substr(2))) {
    if (part == ".") continue;
    if (part == "..") {
      // Climbing above the root is refused rather than ignored: "C:\a\..\b" gives "b" under the
      // root, "C:\a\..\..\b" gives nothing. The parts are resolved as text, before links on the
      // host are looked at.
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  fs::path host = drive.root;
  // Each part is matched inside the folder found so far. A part that does not exist stays as
  // written, so the path of a file yet to be created can be mapped too.
  for (const std::string& part : parts) host /= MatchEntry(host, part);
  return host.string();
}

std::optional<std::string> HostFilePath(const std::string& name) {
  if (name.size() >= 2 && name[1] == ':') return MapDrivePath(name);
  return name;
}

std::optional<std::string> ToDrivePath(const std::string& hostPath) {
  std::error_code ec;
  // Resolves links in the part that exists and keeps the rest, so files not yet created work; the
  // root below gets the same treatment, or the two would not compare.
  fs::path path = fs::weakly_canonical(fs::absolute(hostPath, ec), ec);
  if (ec) return std::nullopt;
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    Drive drive = FindDrive(letter);
    if (drive.kind == DriveKind::None) continue;
    fs::path root = fs::weakly_canonical(drive.root, ec);
    if (ec) continue;
    // Compares whole components, so a root "/d/c" does not match "/d/cat". The first letter whose
    // root fits wins.
    auto [rootEnd, pathPos] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (rootEnd != root.end()) continue;
    std::string result = std::string(1, letter) + ":\\";
    bool first = true;
    for (auto it = pathPos; it != path.end(); ++it) {
      // A trailing slash shows up as an empty last component.
      if (it->empty()) continue;
      if (!first) result += '\\';
      result += it->string();
      first = false;
    }
    return result;
  }
  return std::nullopt;
}

}  // namespace win
