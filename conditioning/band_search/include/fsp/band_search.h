// The band of a circular power spectrum that holds the most (or the least)
// power: a window of `width` consecutive bins slides over the bins one bin
// at a time, each sum made from the one before by adding the bin that enters
// and taking away the bin that leaves, and the first window with the extreme
// sum wins. The coarse carrier searches differ only in where the window
// starts, how far it slides and what they make of the winning position.
#pragma once

#include <cstdint>

namespace fsp {

enum class BandExtreme { Largest, Smallest };

struct BandSum {
  double sum;        // the winning window's power sum
  int32_t position;  // p of the winning window (below)
};

// Window p = 0 .. positions - 1 covers bins first + p .. first + p + width - 1,
// taken modulo size (first may be negative). Needs size >= 1, width >= 1 and
// positions >= 1.
inline BandSum fspSlideBand(const double* power, int32_t size, int32_t first, int32_t width, int32_t positions,
                            BandExtreme extreme) {
  auto bin = [&](int32_t k) { return power[((k % size) + size) % size]; };
  double sum = 0.0;
  for (int32_t k = 0; k < width; ++k) sum += bin(first + k);
  BandSum best{sum, 0};
  const bool largest = extreme == BandExtreme::Largest;
  for (int32_t p = 1; p < positions; ++p) {
    sum += bin(first + p + width - 1) - bin(first + p - 1);
    if (largest ? sum > best.sum : sum < best.sum) best = BandSum{sum, p};
  }
  return best;
}

}  // namespace fsp
