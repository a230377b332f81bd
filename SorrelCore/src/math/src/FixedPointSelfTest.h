#pragma once

// The fixed-point conversion check that the math utilities and the Kelm
// generators each run on their own conversions: 1 and -1 with 31 bits, pi,
// -pi and 0 against the full scale pi, and the vector form on 1, -1.

#include "sorrel/VecInt32.h"
#include "sorrel/VecReal32.h"

#include <cstdint>

namespace Sorrel {

struct FixedPointConversions {
  int (*unit)(float x, int bits);
  int (*scaled)(float x, float fullScale, int bits);
  void (*vector)(VecInt32& d, const VecReal32& s, int bits);
};

inline bool CheckFixedPointConversions(const FixedPointConversions& convert) {
  constexpr float kPi = 3.1415927f;
  const int top = static_cast<int>(0x7ffffffeu), bottom = static_cast<int>(0x80000002u);
  VecReal32 ones(2);
  ones[0] = 1.0f;
  ones[1] = -1.0f;
  VecInt32 words;
  convert.vector(words, ones, 31);
  return convert.unit(1.0f, 31) == top && convert.unit(-1.0f, 31) == bottom && convert.scaled(kPi, kPi, 31) == top &&
         convert.scaled(-kPi, kPi, 31) == bottom && convert.scaled(0.0f, kPi, 31) == 0 && words.GetSize() == 2 &&
         words[0] == top && words[1] == bottom;
}

}  // namespace Sorrel
