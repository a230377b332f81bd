#pragma once

// Numerical helpers of the pulse measurements: integration of a sampled
// vector between fractional positions and level crossings of a cubic
// spline.

#include "sorrel/Spline.h"
#include "sorrel/VecReal32.h"

namespace Sorrel::PulseNumerics {

// The spline through v[lo .. hi] (clipped to v) at position x.
float SplineValue(Spline& spline, VecReal32 const& v, int lo, int hi, double x);

// Trapezoid integral of v from a to b (a < b), the values at a and b
// interpolated from 21 neighbouring samples. False when trunc(a) + 1 < 0 or
// trunc(b) lies beyond v.
bool Integrate(double& result, Spline& spline, VecReal32 const& v, double a, double b);

// Real roots of t^3 + a t^2 + b t + c; their count (1 or 3).
int CubicRoots(double roots[3], double a, double b, double c);
// The root of the unit interval among the roots, by median rule.
double PickUnitRoot(const double roots[3], int count);

// Where the spline through y (second derivatives m) crosses level on the
// edge bracketed from start; false when the bracket leaves y.
bool SplineCrossing(double& crossing, float level, double start, VecReal32 const& y, VecReal32 const& m,
                    bool falling, float tolerance);

// value brought into [-3.1415927, 3.1415927) by steps of 6.2831855.
double WrapPhase(double value);

}  // namespace Sorrel::PulseNumerics
