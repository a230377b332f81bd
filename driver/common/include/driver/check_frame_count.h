#pragma once

#include <cstdint>

namespace driver {

// The frame-count self test: each frame's count must be one more (modulo
// 2^16) than the one before, starting at 1.
class TCheckFrameCount {
 public:
  void Reset() { expected_ = 1; }
  // True when count is the expected value, which it hands out; from then on
  // count + 1 is expected either way.
  bool Check(uint16_t count, uint16_t& expected) {
    expected = expected_;
    expected_ = static_cast<uint16_t>(count + 1);
    return count == expected;
  }

 private:
  uint16_t expected_ = 1;
};

}  // namespace driver
