#pragma once

// How the real and imaginary arrays of a radix-2 transform lie in memory.

#include <cstdint>

namespace fsp::radix2 {

// The two arrays of size doubles share memory.
inline bool Overlap(int32_t size, const double* re, const double* im) {
  const auto r = reinterpret_cast<std::uintptr_t>(re);
  const auto i = reinterpret_cast<std::uintptr_t>(im);
  const std::uintptr_t bytes = sizeof(double) * static_cast<std::uintptr_t>(size);
  return r < i + bytes && i < r + bytes;
}

// Real and imaginary parts a multiple of 4 KiB apart (give or take a few
// cache lines): their loads and stores then fall on the same cache sets and
// look dependent to the processor.
inline bool Aliased4K(const double* re, const double* im) {
  const std::uintptr_t apart =
      (reinterpret_cast<std::uintptr_t>(im) - reinterpret_cast<std::uintptr_t>(re)) & 4095u;
  return apart < 256 || apart > 4096 - 256;
}

}  // namespace fsp::radix2
