#pragma once

// Where the WLAN search pieces take their per-analysis memory: a region
// handed out in order and given back from its end (the library's arena).

#include <cstddef>

namespace fsp::wlan {

class WlanMemory {
 public:
  virtual ~WlanMemory() = default;
  // n bytes at a multiple of 8, or null when the region cannot hold them.
  virtual void* Allocate(size_t n) = 0;
  // Gives back the last n bytes taken.
  virtual void Free(size_t n) = 0;
};

}  // namespace fsp::wlan
