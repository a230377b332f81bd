#pragma once

// The coefficient code of the IF hardware's filter words, shared by the IF
// normalizations: x * Q rounded half away from zero (in 64 bits), as a
// bits-wide two's-complement number.

#include <cstdint>

namespace Sorrel {

inline std::uint32_t CoefficientCode(double x, int Q, int bits) {
  const double v = x * Q;
  std::int64_t r = x > 0 ? static_cast<std::int64_t>(v + 0.5) : static_cast<std::int64_t>(v - 0.5);
  if (r < 0) r += std::int64_t{1} << bits;
  return static_cast<std::uint32_t>(r);
}

}  // namespace Sorrel
