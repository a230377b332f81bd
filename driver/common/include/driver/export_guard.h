#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "driver/driver_interface.h"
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

// Runs one export's work (as Guarded does) with the driver the library has
// loaded; while it has none (not loaded, or its load was refused) the export
// gives its failure result.
template <typename Driver, typename Result, typename Body>
Result WithLoaded(Driver* driver, Result failure, Body&& body) noexcept {
  return Guarded(failure, [&]() -> Result { return driver ? body(*driver) : failure; });
}

template <typename Driver, typename Body>
void WithLoaded(Driver* driver, Body&& body) noexcept {
  Guarded([&] {
    if (driver) body(*driver);
  });
}

// Size of the buffers of header values and frame date-times.
inline constexpr size_t kShortTextBufferSize = 256;

// Copies a text result into a caller's buffer of that size (by default a
// value text's), cut to fit, with a terminating zero.
inline void CopyText(char* buffer, const std::string& text, size_t bufferSize = kValueTextBufferSize) {
  if (!buffer || bufferSize == 0) return;
  const size_t n = std::min(text.size(), bufferSize - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// A text argument; null reads as empty.
inline std::string TextArg(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace driver
