#pragma once

// The fuzz targets of the file readers hand each input to the reader as a
// file: one file per process and name, rewritten for every input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace tavikfuzz {

// Writes the input to this process's file of that name and gives its path;
// "" when it cannot be written or is longer than maxSize bytes (longer
// inputs say nothing new and slow the search down).
inline std::string InputFile(const uint8_t* data, std::size_t size, const std::string& name, std::size_t maxSize) {
  if (size > maxSize) return "";
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tavik-fuzz-" + std::to_string(::getpid()) + "-" + name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "";
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return "";
  return path.string();
}

}  // namespace tavikfuzz
