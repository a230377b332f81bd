#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/clock.h"
#include "driver/drive_map.h"

namespace driver::testing {

// A clock that moves only when it is read (by step) or slept on.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(uint32_t start = 1000, uint32_t step = 1) : now_(start), step_(step) {}
  uint32_t NowMs() override { return now_ += step_; }
  void SleepMs(uint32_t ms) override {
    now_ += ms;
    slept.push_back(ms);
    if (onSleep) onSleep();
  }
  uint32_t Peek() const { return now_; }
  std::function<void()> onSleep;
  std::vector<uint32_t> slept;  // every sleep's length, in order

 private:
  uint32_t now_;
  uint32_t step_;
};

// Drive letters as folders below a temporary root: "X:\a\b" is root/X/a/b.
// A drive exists when its folder does; removable ones are listed.
class TempDrives {
 public:
  TempDrives() {
    root_ = std::filesystem::temp_directory_path() /
            ("driver_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(root_);
  }
  ~TempDrives() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  std::filesystem::path Root() const { return root_; }

  std::filesystem::path AddDrive(char letter, bool removable = false) {
    if (removable) removable_.insert(letter);
    const std::filesystem::path drive = root_ / std::string(1, letter);
    std::filesystem::create_directories(drive);
    return drive;
  }

  std::string Host(const std::string& drivePath) const {
    if (!IsDrivePath(drivePath)) return {};
    const std::filesystem::path drive = root_ / std::string(1, drivePath[0]);
    if (!std::filesystem::is_directory(drive)) return {};
    std::string rest = drivePath.substr(3);
    for (char& c : rest)
      if (c == '\\') c = '/';
    return (drive / rest).string();
  }

  void WriteFile(const std::string& drivePath, const std::string& text) const {
    const std::filesystem::path path = Host(drivePath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  DriveMap Map() const {
    return {[this](const std::string& p) { return Host(p); },
            [this](char letter) {
              return std::filesystem::is_directory(root_ / std::string(1, letter)) && !removable_.count(letter);
            },
            [this](char letter) {
              return std::filesystem::is_directory(root_ / std::string(1, letter)) && removable_.count(letter) > 0;
            },
            [this](const std::string& host) { return DrivePathOf(host); }};
  }

  // "X:\a\b" for root/X/a/b; empty for a path below no drive.
  std::string DrivePathOf(const std::string& host) const {
    const std::string root = root_.string() + "/";
    if (host.rfind(root, 0) != 0 || host.size() < root.size() + 1) return {};
    std::string rest = host.substr(root.size() + 1);
    for (char& c : rest)
      if (c == '/') c = '\\';
    return host.substr(root.size(), 1) + ":" + (rest.empty() ? "\\" : rest);
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path root_;
  std::set<char> removable_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace driver::testing
