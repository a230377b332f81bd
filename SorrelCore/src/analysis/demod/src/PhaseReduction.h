#pragma once

#include <cmath>

namespace Sorrel {

// v reduced into [0, period).
inline double ReducedPhase(double v, double period) {
  const double r = std::fmod(v, period);
  return r < 0.0 ? r + period : (r >= period ? 0.0 : r);
}

}  // namespace Sorrel
