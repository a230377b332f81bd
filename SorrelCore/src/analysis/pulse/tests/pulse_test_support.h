#pragma once

#include "sorrel/VecReal32.h"

#include <utility>
#include <vector>

namespace Sorrel {

// A real vector from (value, count) runs.
inline VecReal32 Runs(const std::vector<std::pair<float, int>>& runs) {
  int n = 0;
  for (const auto& run : runs) n += run.second;
  VecReal32 v(n);
  int i = 0;
  for (const auto& run : runs)
    for (int k = 0; k < run.second; ++k) v[i++] = run.first;
  return v;
}

// One trapezoid of a train: starts rising at start, reaches the top after
// ramp samples, starts falling at fallStart and reaches the base ramp
// samples later.
struct Trapezoid {
  int start;
  int fallStart;
};

// A train of trapezoids on a base level, straight edges of ramp samples.
// noise adds a deterministic uniform disturbance of that half-width.
inline VecReal32 TrapezoidTrain(int n, const std::vector<Trapezoid>& pulses, int ramp, float base, float top,
                                float noise = 0) {
  VecReal32 v(n);
  const float step = (top - base) / static_cast<float>(ramp);
  unsigned state = 12345;
  for (int i = 0; i < n; ++i) {
    float value = base;
    for (const Trapezoid& p : pulses) {
      if (i >= p.start && i < p.start + ramp)
        value = base + step * static_cast<float>(i - p.start);
      else if (i >= p.start + ramp && i < p.fallStart)
        value = top;
      else if (i >= p.fallStart && i < p.fallStart + ramp)
        value = top - step * static_cast<float>(i - p.fallStart);
    }
    state = state * 1103515245u + 12345u;
    const float u = static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;  // 0 .. 1
    v[i] = value + noise * (2 * u - 1);
  }
  return v;
}

}  // namespace Sorrel
