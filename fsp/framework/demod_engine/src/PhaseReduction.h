#pragma once

#include <cmath>

namespace Sorrel {

// v reduced into [0, period).
inline double ReducedPhase(double v, double period) {
  const double r = v - period * std::floor(v / period);
  return r >= period || r < 0.0 ? 0.0 : r;
}

}  // namespace Sorrel
