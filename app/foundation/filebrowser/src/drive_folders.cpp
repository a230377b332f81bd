#include "filebrowser/drive_folders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tavik/text_helpers.h"
#include "win/drives.h"

namespace tavik::files {
namespace fs = std::filesystem;

namespace {

unsigned char LowerLatin1(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 32);
  return c;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return LowerLatin1(static_cast<unsigned char>(x)) < LowerLatin1(static_cast<unsigned char>(y));
  });
}

// Whether opendir succeeds on the host folder.
bool Opens(const std::string& hostPath) {
  DIR* dir = opendir(hostPath.c_str());
  if (!dir) return false;
  closedir(dir);
  return true;
}

bool HasSubFolder(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.' && it->is_directory(ec)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> DriveRootPaths() {
  std::vector<std::string> roots;
  for (char letter = 'C'; letter <= 'Z'; ++letter)
    if (win::GetDriveKind(letter) != win::DriveKind::None) roots.push_back(std::string(1, letter) + ":\\");
  return roots;
}

std::optional<std::string> HostPath(const std::string& drivePath) { return win::MapDrivePath(drivePath); }

bool IsExistingFolder(const std::string& drivePath) {
  std::optional<std::string> host = HostPath(drivePath);
  std::error_code ec;
  return host && fs::is_directory(*host, ec);
}

bool CanEnter(const std::string& drivePath) {
  std::optional<std::string> host = HostPath(drivePath);
  std::error_code ec;
  return host && fs::is_directory(*host, ec) && Opens(*host);
}

std::optional<std::string> CanonicalDrivePath(const std::string& drivePath) {
  std::optional<std::string> host = HostPath(drivePath);
  std::error_code ec;
  if (!host || !fs::exists(*host, ec)) return std::nullopt;
  return win::ToDrivePath(*host);
}

bool MatchesFilter(const std::string& filter, const std::string& name) {
  if (filter.empty()) return false;
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  size_t start = 0;
  while (start <= filter.size()) {
    size_t comma = filter.find(',', start);
    std::string entry = filter.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (entry == "*") return true;
    if (!extension.empty() && SameText("." + entry, extension)) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

std::string ExtractFilePath(const std::string& path) {
  size_t last = path.find_last_of("\\:");
  return last == std::string::npos ? "" : path.substr(0, last + 1);
}

std::string FolderOfFile(const std::string& path) {
  std::string folder = ExtractFilePath(path);
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

std::optional<std::vector<FolderItem>> ReadFolder(const std::string& drivePath, const std::string& filter,
                                                  bool folders) {
  std::optional<std::string> host = HostPath(drivePath);
  if (!host || !CanEnter(drivePath)) return std::nullopt;
  std::optional<std::string> base = win::ToDrivePath(*host);
  if (!base) return std::nullopt;
  std::vector<FolderItem> items;
  std::error_code ec;
  for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code kindError;
    FolderItem item;
    item.name = name;
    item.path = JoinPath(*base, name);
    item.folder = it->is_directory(kindError);
    if (item.folder ? !folders : (!it->is_regular_file(kindError) || !MatchesFilter(filter, name))) continue;
    if (item.folder) item.hasSubFolders = HasSubFolder(it->path());
    struct stat status;
    if (stat(it->path().c_str(), &status) == 0) {
      item.size = item.folder ? 0 : int64_t(status.st_size);
      item.modified = status.st_mtime;
    }
    items.push_back(std::move(item));
  }
  if (ec) return std::nullopt;
  std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) {
    if (a.folder != b.folder) return a.folder;
    return LessNoCase(a.name, b.name);
  });
  return items;
}

std::string SizeText(int64_t size) {
  char text[32];
  std::snprintf(text, sizeof text, "%8" PRId64 "KB", size / 1024 + 1);
  return text;
}

std::string ModifiedText(std::time_t modified) {
  std::tm local{};
  if (!localtime_r(&modified, &local)) return "";
  char text[32];
  std::strftime(text, sizeof text, "%y/%m/%d %H:%M", &local);
  return text;
}

}  // namespace tavik::files
