#pragma once

// A WlanMemory over one owned region of fixed size, handed out in order
// (the form of the library's arena, for the tests and benchmarks of the
// search pieces).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fsp/shared/wlan/wlan_memory.h"

namespace fsp::wlan {

class WlanLinearMemory : public WlanMemory {
 public:
  explicit WlanLinearMemory(size_t size) : bytes_(new uint8_t[size]), size_(size) {}
  void* Allocate(size_t n) override {
    if (n > size_) return nullptr;
    const size_t next = (used_ + n + 7) & ~size_t(7);
    if (next > size_) return nullptr;
    void* p = bytes_.get() + used_;
    used_ = next;
    return p;
  }
  void Free(size_t n) override { used_ -= n < used_ ? n : used_; }
  void Reset() { used_ = 0; }
  size_t Used() const { return used_; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_;
  size_t used_ = 0;
};

}  // namespace fsp::wlan
