#pragma once

// The analysis arena: one region of 150,000,000 bytes from which an analysis
// takes all its per-analysis memory, given back in one step by the next
// start. Blocks start at multiples of 8.

#include <cstddef>
#include <cstdint>

#include "fsp/shared/wlan/linear_memory.h"

namespace fsp::s11n {

class AnalysisArena : public fsp::wlan::WlanLinearMemory {
 public:
  static constexpr size_t kSize = 150'000'000;

  AnalysisArena() : WlanLinearMemory(kSize) {}

  // s11ArenaAlloc: n bytes at the used size, which grows to the next
  // multiple of 8 past the block; null (the used size as it was) when the
  // region cannot hold it. s11ArenaReset is Reset().
  void* Alloc(size_t n) { return Allocate(n); }
  // Typed form: count elements of T.
  template <typename T>
  T* AllocArray(size_t count) {
    return count > kSize / sizeof(T) ? nullptr : static_cast<T*>(Alloc(count * sizeof(T)));
  }
  // s11ArenaRelease: the used size shrinks by n; -1 (nothing changed) when n
  // exceeds it.
  int32_t Release(size_t n) {
    if (n > Used()) return -1;
    Free(n);
    return 0;
  }
};

}  // namespace fsp::s11n
