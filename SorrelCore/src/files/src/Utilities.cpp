/*
 * Makes a path absolute relative to the directory above the one that holds the executable. With
 * C:\App\bin\x.exe, two components are dropped to give C:\App, and "..\data\a.mat" then becomes
 * C:\data\a.mat. The result is a new[] array that the caller must release with delete[].
 */
#include "sorrel/Utilities.h"

#include "ExecutablePath.h"
#include "sorrel/SorrelException.h"
#include "win/drives.h"

#include <cstring>
#include <optional>
#include <string>

namespace Sorrel {
namespace {

constexpr std::size_t kMaxPathLength = 259;  // a 260-character buffer with its terminator

char* CopyText(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Drops the last component of a drive path; the drive ("C:") itself stays.
bool DropComponent(std::string& base) {
  const std::size_t cut = base.find_last_of('\\');
  // "C:\App" is cut to "C:", and a further call on "C:" fails, so a path cannot climb above the
  // drive.
  if (cut == std::string::npos || base.size() <= 2) return false;
  base.erase(cut);
  return true;
}

}  // namespace

char* Utilities::GetAbsolutePath(const char* path) {
  if (path == nullptr) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  std::string rest(path);
  // Paths with a drive or a leading backslash are returned unchanged, without slash conversion or
  // the length check.
  if ((rest.size() > 1 && rest[1] == ':') || (!rest.empty() && rest[0] == '\\')) return CopyText(rest);

  std::optional<std::string> exe = win::ToDrivePath(ExecutablePath());
  if (!exe) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  std::string base = *exe;
  if (!DropComponent(base) || !DropComponent(base)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  // Only leading parent steps are resolved; a ".." further inside the path stays in the result.
  while (rest.compare(0, 3, "..\\") == 0 || rest.compare(0, 3, "../") == 0) {
    if (!DropComponent(base)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
    rest.erase(0, 3);
  }
  std::string result = base + "\\" + rest;
  for (char& c : result)
    if (c == '/') c = '\\';
  if (result.size() > kMaxPathLength) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  return CopyText(result);
}

}  // namespace Sorrel
