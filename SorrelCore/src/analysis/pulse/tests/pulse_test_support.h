#pragma once

#include "sorrel/VecCplx32.h"
#include "sorrel/VecReal32.h"

#include <cmath>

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

// A train of RF pulses at baseband: count trapezoids every period samples
// from first, straight magnitude edges of ramp samples, 50 % width of width
// samples, a top falling linearly from top to topEnd, nothing between the
// pulses; the carrier turns by frequency radians per sample from phase,
// and pulse p carries an extra phase pulsePhase(p).
struct RFPulseTrain {
  int length = 4000;
  int first = 100;
  int period = 400;
  int count = 8;
  int ramp = 20;
  int width = 120;
  float top = 1.0f;
  float topEnd = 1.0f;
  double frequency = 0;
  double phase = 0;
  double phaseStep = 0;  // pulse p carries p * phaseStep more

  // Magnitude at sample i.
  double Magnitude(int i) const {
    for (int p = 0; p < count; ++p) {
      const double s = first + static_cast<double>(p) * period;
      const double fallStart = s + width;
      const double x = i - s;
      if (x < 0 || i >= fallStart + ramp) continue;
      const double level = top + (topEnd - top) * (x - ramp) / (width - ramp);
      if (x < ramp) return top * x / ramp;
      if (i < fallStart) return level;
      return topEnd * (1 - (i - fallStart) / ramp);
    }
    return 0;
  }

  // The pulse that sample i belongs to (-1 between pulses).
  int PulseOf(int i) const {
    const int p = (i - first) / period;
    return (i >= first && p < count) ? p : -1;
  }

  VecCplx32 Samples() const {
    VecCplx32 x(length);
    for (int i = 0; i < length; ++i) {
      const double a = Magnitude(i);
      const double theta = frequency * i + phase + std::max(PulseOf(i), 0) * phaseStep;
      x[i] = {static_cast<float>(a * std::cos(theta)), static_cast<float>(a * std::sin(theta))};
    }
    return x;
  }
};

}  // namespace Sorrel
