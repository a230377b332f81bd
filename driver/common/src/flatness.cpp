/*
 * Interpolates linearly between table entries kFlatnessStep apart and holds the end values outside
 * low to high.
 */
#include "driver/flatness.h"

#include <cmath>

namespace driver {

double InterpolatedFlatness(std::span<const double> table, int tableFirst, int low, int high, double f) {
  const auto at = [&](int index) { return table[static_cast<size_t>(index - tableFirst)]; };
  const double x = f / kFlatnessStep;
  // Negated so that NaN takes the low entry.
  if (!(x >= low)) return at(low);
  if (x >= high) return at(high);
  const int k = static_cast<int>(std::floor(x));
  return at(k) + (at(k + 1) - at(k)) * (x - k);
}

}  // namespace driver
