#pragma once

// The user's base folders, as the XDG base-directory rules name them.

#include <cstdlib>
#include <filesystem>

namespace win::detail {

// The folder the variable names when set, else homeRelative below $HOME
// (below /tmp when HOME is unset too).
inline std::filesystem::path XdgBaseFolder(const char* variable, const char* homeRelative) {
  if (const char* set = std::getenv(variable); set && *set) return set;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/tmp") / homeRelative;
}

}  // namespace win::detail
