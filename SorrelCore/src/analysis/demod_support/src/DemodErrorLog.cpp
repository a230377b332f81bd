/*
 * Leaves an error message in a fixed text file, giving up silently when the path cannot be mapped
 * or opened.
 */
#include "DemodErrorLog.h"

#include <cstdio>
#include <optional>
#include <string>

#include "win/drives.h"

namespace Sorrel {

void WriteDemodError(const char* message) {
  const std::optional<std::string> path = win::MapDrivePath("C:\\TEMP\\FSP.TXT");
  if (!path) return;
  // Mode w truncates, so each message replaces the last.
  std::FILE* file = std::fopen(path->c_str(), "w");
  if (file == nullptr) return;
  std::fprintf(file, "ERROR: %s\n", message);
  std::fclose(file);
}

}  // namespace Sorrel
