#pragma once

// A temporary folder for one test, removed afterwards; optionally the
// current directory while it lives (for files written to fixed names there).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Sorrel {

class ScratchFolder {
 public:
  enum Mode { kStayHere, kEnter };

  explicit ScratchFolder(const char* tag, Mode mode = kStayHere)
      : previous_(std::filesystem::current_path()),
        path_(std::filesystem::temp_directory_path() / (std::string(tag) + "_" + std::to_string(getpid()))),
        entered_(mode == kEnter) {
    std::filesystem::create_directories(path_);
    if (entered_) std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    if (entered_) std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const char* name) const { return (path_ / name).string(); }
  // The lines of a file in the folder, without their line ends.
  std::vector<std::string> Lines(const char* name) const {
    std::ifstream in(path_ / name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
  bool entered_;
};

}  // namespace Sorrel
