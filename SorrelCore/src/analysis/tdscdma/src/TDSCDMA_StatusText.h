#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Sorrel {

// A slot's status text from a status's user text: at most size - 1
// characters, every "_" made a blank.
inline void FormatStatusText(char* dst, int size, const char* userText) {
  std::snprintf(dst, static_cast<std::size_t>(size), "%s", userText != nullptr ? userText : "");
  std::replace(dst, dst + std::strlen(dst), '_', ' ');
}

}  // namespace Sorrel
