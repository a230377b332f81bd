#pragma once

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tavik/eng_format.h"

// Small text helpers of the frame data's header values.
namespace driver::header_values {

inline std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The word for a code, empty for a code past the list.
inline std::string Word(uint32_t code, std::initializer_list<const char*> words) {
  return code < words.size() ? *(words.begin() + code) : "";
}

inline std::string Eng(double x) { return tavik::FloatToEng(x); }
inline std::string Int(int64_t x) { return std::to_string(x); }

}  // namespace driver::header_values
