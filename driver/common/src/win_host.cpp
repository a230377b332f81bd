/*
 * Supplies the driver with what it needs from its host: clock, drive and path mapping, program
 * arguments, folders and the current local time. Clock and drive calls are passed to the win
 * layer, while the rest reads /proc, the dynamic linker and the system clock. Lookups that fail
 * give an empty string instead of throwing.
 */
#include "driver/win_host.h"

#include <dlfcn.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "win/clock.h"
#include "win/drives.h"

namespace driver {

uint32_t WinClock::NowMs() { return win::timeGetTime(); }

void WinClock::SleepMs(uint32_t ms) { win::Sleep(ms); }

DriveMap WinDriveMap() {
  return {[](const std::string& path) { return win::MapDrivePath(path).value_or(std::string()); },
          [](char letter) { return win::GetDriveKind(letter) == win::DriveKind::Fixed; },
          [](char letter) { return win::GetDriveKind(letter) == win::DriveKind::Removable; },
          [](const std::string& path) { return win::ToDrivePath(path).value_or(std::string()); }};
}

std::string HostFileName(const std::string& name) { return win::HostFilePath(name).value_or(std::string()); }

std::vector<std::string> HostArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    // Each argument ends with a NUL, so the last one brings start to the end of the text and no
    // empty argument is added. Empty arguments in between are kept.
    if (end == std::string::npos) end = text.size();
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::string ModuleFolderOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
  const std::string file = info.dli_fname;
  const size_t slash = file.rfind('/');
  // The slash is kept so that a file name can be appended directly.
  return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

std::string ProgramFolder() {
  std::error_code error;
  // With the error argument a failed read is reported in error and does not throw.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.has_parent_path()) return {};
  return program.parent_path().string() + "/";
}

std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[80];
  // Same layout as DateTimeToText: the hour has no leading zero.
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

double NowDateTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  constexpr double kSecondsPerDay = 86400;
  constexpr double kUnixEpochDay = 25569;  // 1970-01-01 counted from 1899-12-30
  const double unixSeconds = duration<double>(now.time_since_epoch()).count();
  // The offset shifts UTC to local time before the division. Noon UTC on 1970-01-01 at one hour
  // east gives 25569 + 46800 / 86400, about 25569.54.
  return kUnixEpochDay + (unixSeconds + static_cast<double>(local.tm_gmtoff)) / kSecondsPerDay;
}

}  // namespace driver
