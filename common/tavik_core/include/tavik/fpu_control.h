#pragma once

#include <cstdint>

namespace tavik {

// The application's floating-point control word: extended precision, rounding
// to nearest, infinity control set, invalid operation, zero divide and
// overflow unmasked.
inline constexpr uint16_t kDefault8087CW = 0x1332;

// What the guard actually loads: the default word's precision and rounding
// with every exception masked, because an unmasked exception would kill the
// process inside Python, NumPy or Qt. Code that relied on a trap checks
// explicitly instead (fetestexcept). Bit 6 is reserved and always reads as 1.
inline constexpr uint16_t kLoaded8087CW = kDefault8087CW | 0x007F;

// Stores the current control word, clears pending exceptions, loads the
// application's word and returns the stored word. The SSE control register
// (MXCSR) follows the x87 word's masks and rounding.
uint16_t Save8087CW();

// Clears pending exceptions and loads the given control word (and the matching
// MXCSR masks and rounding).
void Restore8087CW(uint16_t word);

// The current x87 control word, without changing it.
uint16_t Get8087CW();

// Brackets a scope with Save8087CW / Restore8087CW, also on the failure path.
class FpuGuard {
 public:
  FpuGuard() : saved_(Save8087CW()) {}
  ~FpuGuard() { Restore8087CW(saved_); }
  FpuGuard(const FpuGuard&) = delete;
  FpuGuard& operator=(const FpuGuard&) = delete;

 private:
  uint16_t saved_;
};

}  // namespace tavik
