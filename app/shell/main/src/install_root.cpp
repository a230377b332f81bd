#include "shell/install_root.h"

#include <filesystem>
#include <system_error>

namespace tavik {

std::string InstallationRoot(const std::string& programFolder) {
  std::string folder = programFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  const std::string above = folder + "../";
  std::error_code ignored;
  if (std::filesystem::is_directory(above + "python", ignored)) return above;
  return folder + "../../";
}

bool HasInstrumentSwitch(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (argument == "/I" || argument == "/i") return true;
  return false;
}

}  // namespace tavik
