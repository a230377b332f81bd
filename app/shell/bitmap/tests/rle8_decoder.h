#pragma once

// Runs the independent Python RLE8 decoder (rle8_decode.py) and returns
// its output.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "tavik_testing/shell_quoted.h"

namespace tavik::bitmap {

inline std::string HexOf(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// The decoder's standard output; arguments that are paths come quoted
// (ShellQuoted), the others contain no characters the shell would interpret.
inline std::string RunDecoder(const std::string& arguments) {
  const std::string command = "/usr/bin/python3 " + tavik_testing::ShellQuoted(TAVIK_RLE8_DECODER) + " " + arguments;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return "cannot run the decoder";
  std::string output;
  std::array<char, 4096> buffer{};
  while (size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), got);
  return output;
}

inline std::string DecodeRowWithPython(const std::vector<uint8_t>& packed, int width) {
  std::string row = RunDecoder("row " + std::to_string(width) + " " + HexOf(packed));
  if (!row.empty() && row.back() == '\n') row.pop_back();
  return row;
}

}  // namespace tavik::bitmap
