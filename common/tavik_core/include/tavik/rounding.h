#pragma once

// Floating-point to 32-bit integer conversions with defined results for every
// input (no undefined conversion).

#include <cstdint>
#include <stdexcept>

namespace tavik {

// The integer-overflow error of FloorChecked; what() is "IntOverflow".
class IntOverflow : public std::overflow_error {
 public:
  IntOverflow() : std::overflow_error("IntOverflow") {}
};

// The largest integer not above x; throws IntOverflow when it lies outside
// -2147483648 .. 2147483647 or x is not a number.
int32_t FloorChecked(long double x);

// x + 0.5 truncated for x >= 0, x - 0.5 truncated for x < 0 (2.5 -> 3,
// -2.5 -> -3). Saturates outside the 32-bit range; not-a-number gives 0.
int32_t RoundHalfAway(long double x);

// The nearest integer, ties to the even one (0.5 -> 0, 2.5 -> 2).
// Saturates outside the 32-bit range; not-a-number gives 0.
int32_t RoundHalfEven(long double x);

}  // namespace tavik
