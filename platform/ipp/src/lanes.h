#pragma once

// Four single-precision lanes (GCC and Clang vector extension): a sum the
// compiler would otherwise keep in one lane, as floating-point addition does
// not reassociate. Each lane adds on its own, so a lane keeps the order of a
// scalar sum.

#include <cstring>

namespace ipp_detail {

using Lanes = float __attribute__((vector_size(16)));
constexpr int kLanes = static_cast<int>(sizeof(Lanes) / sizeof(float));

inline Lanes LoadLanes(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StoreLanes(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

}  // namespace ipp_detail
