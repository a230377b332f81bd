/*
 * Turns a library name in either platform's style into a ".so" file name and finds that file in a
 * folder despite differences in case.
 */
#include "win/library_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "text_case.h"

namespace win {
namespace fs = std::filesystem;

// Drops the folder and one ending: "x\QvDrv.DLL" gives "QvDrv.so", while ".dll" alone or a name
// ending in a slash gives "".
std::string LibraryFileName(const std::string& name) {
  std::string base = name.substr(name.find_last_of("/\\") == std::string::npos
                                     ? 0
                                     : name.find_last_of("/\\") + 1);
  for (const char* ending : {".dll", ".so"}) {
    if (detail::EndsWithNoCase(base, ending)) {
      base.resize(base.size() - std::char_traits<char>::length(ending));
      break;
    }
  }
  return base.empty() ? std::string() : base + ".so";
}

std::string FindLibraryFile(const std::string& folder, const std::string& name) {
  const std::string wanted = LibraryFileName(name);
  if (wanted.empty() || folder.empty()) return "";
  std::error_code ec;
  // The exact spelling wins without listing the folder.
  if (fs::is_regular_file(fs::path(folder) / wanted, ec)) return wanted;
  std::vector<std::string> matches;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::string file = entry.path().filename().string();
    if (detail::EqualNoCase(file, wanted) && entry.is_regular_file(ec)) matches.push_back(file);
  }
  if (matches.empty()) return "";
  // Listing order is unspecified; sorting picks the same file each time when several differ only
  // in case.
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

}  // namespace win
