/*
 * Yields the running program's path from the /proc/self/exe link unless a test path is set; a
 * mutex guards that shared override, and an unreadable link gives an empty string.
 */
#include "ExecutablePath.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace Sorrel {
namespace {

std::mutex g_lock;
std::string g_testPath;

}  // namespace

std::string ExecutablePath() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_testPath.empty()) return g_testPath;
  }
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

void SetExecutablePathForTesting(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_testPath = path;
}

}  // namespace Sorrel
