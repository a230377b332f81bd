#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "tavik/fpu_control.h"

// Symbols a driver library exports under their exact names.
#define DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace driver {

// Runs one export's work with the application's floating-point control word
// loaded and the caller's restored afterwards; any failure inside becomes the
// export's failure result and never crosses the library boundary.
template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
  tavik::FpuGuard guard;
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}

template <typename Body>
void Guarded(Body&& body) noexcept {
  tavik::FpuGuard guard;
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

// Size of the text buffers callers pass for text results.
inline constexpr size_t kTextBufferSize = 1024;

// Copies a text result into a caller's buffer, cut to the buffer's size,
// with a terminating zero.
inline void CopyText(char* buffer, const std::string& text) {
  if (!buffer) return;
  const size_t n = std::min(text.size(), kTextBufferSize - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// A text argument; null reads as empty.
inline std::string TextArg(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace driver
