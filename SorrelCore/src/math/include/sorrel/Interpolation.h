#pragma once

#include "sorrel/SorrelErrorCode.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

class UnitTestRecorder;

// Interpolator numbers of InterpolationFactory.
enum InterpolationType : int {
  INTERPOLATION_LINEAR = 0,
  INTERPOLATION_SPLINE = 1,
  INTERPOLATION_NEAREST = 2,
  INTERPOLATION_CUBIC_HERMITE = 3,
};

// Piecewise linear interpolation, and the base of the other interpolators.
// Every interpolator takes a table of strictly ascending abscissae x with
// ordinates y (n >= 2 points) and gives the values at the query points xi,
// extrapolating beyond the table. yi is resized to the length of xi.
//
// In place: yi may be the same vector as x, y or xi; the result is what a
// separate yi would receive. Repeated calls with tables and queries of the
// same lengths allocate nothing (except when yi is also x or y: the table is
// then copied first).
//
// Linear: the first and last segments are extended outside the table. A
// table of fewer than two points returns 8005 and a y shorter than x 8037;
// nothing else is checked (x must be strictly ascending).
class SORREL_API Interpolation {
 public:
  Interpolation() = default;
  Interpolation(const Interpolation& other) = default;  // deep copies of every member
  Interpolation& operator=(const Interpolation& other) = default;
  virtual ~Interpolation() = default;

  // One point: the vector form of the same precision (the subclass's) on a
  // one-element query.
  virtual SorrelErrorCodeTag Interpolate(double& yi, VecReal64 const& x, VecReal64 const& y, double const& xi);
  virtual SorrelErrorCodeTag Interpolate(float& yi, VecReal32 const& x, VecReal32 const& y, float xi);
  virtual SorrelErrorCodeTag Interpolate(VecReal64& yi, VecReal64 const& x, VecReal64 const& y, VecReal64 const& xi);
  virtual SorrelErrorCodeTag Interpolate(VecReal32& yi, VecReal32 const& x, VecReal32 const& y, VecReal32 const& xi);

  // True when every element is greater than the one before (also for n <= 1).
  static bool CheckAscendingOrder(VecReal32 const& x);
  static bool CheckAscendingOrder(VecReal64 const& x);

  static bool UnitTest(UnitTestRecorder& recorder);

 protected:
  // Work vectors: the one-point double forms use the first two as input and
  // output; the cubic Hermite single-precision form holds its double copies
  // of x, y and xi and its result in all four.
  VecReal64 m_work64[4];
  VecReal32 m_work32[2];  // one-point single forms: input and output

 private:
  // s[k] = (y[k+1] - y[k]) / (x[k+1] - x[k]), n - 1 slopes.
  SorrelErrorCodeTag ComputeSlope(VecReal64& s, VecReal64 const& x, VecReal64 const& y);
  SorrelErrorCodeTag ComputeSlope(VecReal32& s, VecReal32 const& x, VecReal32 const& y);

  VecReal64 m_slope64;  // slopes of the last linear call
  VecReal32 m_slope32;
};

}  // namespace Sorrel
