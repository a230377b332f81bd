#pragma once

#include "sorrel/Interpolation.h"

namespace Sorrel {

// Cubic spline interpolation with natural or clamped ends. A boundary
// derivative above the threshold (1e30) makes that end natural (second
// derivative 0); both ends start natural (1e31). The second-derivative
// table is formed in extended precision and kept in the precision of the
// call. The search bracket of the last point is kept and the next point's
// search starts from it; the vector forms on a non-decreasing table find the
// same interval by galloping from where the last step predicts, so sorted or
// evenly spaced queries take a few comparisons each. Points outside the
// table use the first or last cubic piece.
//
// Vector forms: 8037 when x and y differ in length, 8005 for fewer than two
// points, 8000 when a work table cannot be had; yi is sized to the query in
// every case. In-place rule and allocation as for the linear interpolator.
class SORREL_API Spline : public Interpolation {
 public:
  Spline() = default;
  Spline(const Spline& other) = default;
  Spline& operator=(const Spline& other) = default;
  ~Spline() override = default;

  void SetBoundaryCondition1(double d) { m_startDerivative = d; }  // first derivative at x[0]
  void SetBoundaryCondition2(double d) { m_endDerivative = d; }    // first derivative at x[n-1]
  void SetNaturalSpline() { m_startDerivative = m_endDerivative = 10.0 * m_naturalThreshold; }

  SorrelErrorCodeTag Interpolate(double& yi, VecReal64 const& x, VecReal64 const& y, double const& xi) override;
  SorrelErrorCodeTag Interpolate(float& yi, VecReal32 const& x, VecReal32 const& y, float xi) override;
  SorrelErrorCodeTag Interpolate(VecReal64& yi, VecReal64 const& x, VecReal64 const& y, VecReal64 const& xi) override;
  SorrelErrorCodeTag Interpolate(VecReal32& yi, VecReal32 const& x, VecReal32 const& y, VecReal32 const& xi) override;

  // table receives the second derivatives at the points (x, y); note the
  // order, values before abscissae. False for fewer than two points,
  // lengths that differ or no memory.
  bool MakeSplineTable(VecReal32& table, VecReal32 const& y, VecReal32 const& x);
  // Every xi evaluated with a table made by MakeSplineTable; yi sized to xi.
  // False (yi untouched) when x, y and table do not have one length of at
  // least two.
  bool Interpolate(VecReal32& yi, VecReal32 const& xi, VecReal32 const& y, VecReal32 const& x, VecReal32 const& table);
  // One point with a given table; NaN when the lengths do not fit.
  float Interpolate(float xi, VecReal32 const& y, VecReal32 const& x, VecReal32 const& table);

  static bool UnitTest(UnitTestRecorder& recorder);

 protected:
  // Fills table[0 .. n-1]; clears the bracket. False when the work array
  // cannot be had.
  bool SplineInit(int n, VecReal32 const& x, VecReal32 const& y, float* table);
  bool SplineInit(int n, VecReal64 const& x, VecReal64 const& y, double* table);
  // The spline at xi, starting the search from the kept bracket (dropped
  // when it does not fit a table of n points).
  float Splint(int n, VecReal32 const& x, VecReal32 const& y, float const* table, float xi);
  double Splint(int n, VecReal64 const& x, VecReal64 const& y, double const* table, double xi);

 private:
  double m_naturalThreshold = 1e30;
  double m_startDerivative = 1e31;
  double m_endDerivative = 1e31;
  VecReal64 m_in64, m_out64;  // one-point forms
  VecReal32 m_in32, m_out32;
  int m_lower = 0;  // kept search bracket; both 0: none
  int m_upper = 0;
  // Work storage kept between calls so that repeats allocate nothing.
  VecReal64 m_table64;
  VecReal32 m_table32;
  VecReal64 m_setUpWork;
};

}  // namespace Sorrel
