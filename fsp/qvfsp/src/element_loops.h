#pragma once

// The element loops of the carrier and timing searches, each element worked
// out by the inline form below (which the searches also use one element at
// a time), in loops over whole arrays that the compiler vectorises.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fsp/iq_routines.h"

namespace fsp {

// x reduced into [0, period).
inline double fspReduceInto(double x, double period) { return x - std::floor(x / period) * period; }

// The reduced phase of symbol k at frequency f (u = 2 pi / M): on [0, 2u)
// with odd symbols turned by u for rotated rows, else on [-u/2, u/2).
inline double fspReducedPskPhase(const double* phases, int32_t k, double f, double u, bool rotated) {
  return rotated ? fspReduceInto(phases[k] - k * f + (k % 2 != 0 ? u : 0.0), 2.0 * u)
                 : fspReduceInto(phases[k] - k * f + u / 2.0, u) - u / 2.0;
}

// The cost of phase step x at grid candidate f: the squared distance of
// a = |x - f| from q v, q = a / v truncated, then made the odd number at or
// above the even one below it (rotated) or the even number at or above it,
// and at most `most`. q is a whole number below 2^31 held in a double, each
// step on the way exact.
inline double fspPhaseStepCost(double x, double f, double v, bool rotated, double most) {
  const double a = std::fabs(x - f);
  const double whole = std::trunc(a / v);
  const double q = std::min(rotated ? 2.0 * std::floor(whole / 2.0) + 1.0 : 2.0 * std::ceil(whole / 2.0), most);
  return (a - q * v) * (a - q * v);
}

// Phase step x less centre, reduced into [0, U) (by truncation, then one
// unit up where it came out negative): a residual of the step spread
// metric.
inline double fspStepResidual(double x, double centre, double U) {
  x -= centre;
  x -= std::trunc(x / U) * U;
  return x < 0.0 ? x + U : x;
}

// Residual x moved by shift and brought back into [0, U) by one unit.
inline double fspShiftedResidual(double x, double shift, double U) {
  x += shift;
  if (x >= U) return x - U;
  return x < 0.0 ? x + U : x;
}

// The instant of sample k of a sampler: P (t + k step), below 0 taken as 0.
inline double fspSamplerInstant(double P, double t, double step, int32_t k) {
  return std::max(P * (t + k * step), 0.0);
}

// out[k] = the unit-grid spline (y, m) at fspSamplerInstant(P, t, step, k),
// k = 0 .. n-1 (each instant's interval inside the spline), negative values
// made 0 with clampNegative.
void fspSampleSplineAt(const double* y, const double* m, double P, double t, double step, int32_t n,
                       bool clampNegative, double* out);

// x[k] = fspReducedPskPhase(phases, k, f, u, rotated), k = 0 .. n-1.
void fspReduceEveryPskPhase(const double* phases, int32_t n, double f, double u, bool rotated, double* x);

// x[k] = fspStepResidual(x[k], centre, U), k = 0 .. n-1.
void fspStepResiduals(double* x, int32_t n, double centre, double U);

// x[k] = fspShiftedResidual(x[k], shift, U), k = 0 .. n-1.
void fspShiftResiduals(double* x, int32_t n, double shift, double U);

// costs[k] = fspPhaseStepCost(d[k], f, v, rotated, most), k = 0 .. n-1.
void fspPhaseStepCosts(const double* d, int32_t n, double f, double v, bool rotated, double most, double* costs);

}  // namespace fsp
