#include "tavik/rounding.h"

#include <cmath>
#include <limits>

namespace tavik {
namespace {

constexpr long double kMin = std::numeric_limits<int32_t>::min();
constexpr long double kMax = std::numeric_limits<int32_t>::max();

// An integral value to int32_t, saturating; not-a-number gives 0.
int32_t Saturate(long double integral) {
  if (std::isnan(integral)) return 0;
  if (integral <= kMin) return std::numeric_limits<int32_t>::min();
  if (integral >= kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(integral);
}

}  // namespace

int32_t FloorChecked(long double x) {
  long double f = std::floor(x);
  if (std::isnan(f) || f < kMin || f > kMax) throw IntOverflow();
  return static_cast<int32_t>(f);
}

int32_t RoundHalfAway(long double x) {
  return Saturate(x >= 0 ? std::trunc(x + 0.5L) : std::trunc(x - 0.5L));
}

int32_t RoundHalfEven(long double x) {
  long double f = std::floor(x);
  long double rest = x - f;
  if (rest > 0.5L || (rest == 0.5L && std::fmod(f, 2.0L) != 0)) f += 1;
  return Saturate(f);
}

}  // namespace tavik
