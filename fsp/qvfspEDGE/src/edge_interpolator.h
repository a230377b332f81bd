#pragma once

// The EDGE analysis's interpolator over a record of I/Q samples on a unit
// grid: the cubic spline with Forsythe-Malcolm-Moler ends (cubics through
// the first and last four points; two points give a straight line), built
// for I and Q separately, read at real positions 0 <= t <= L.

#include <cmath>
#include <cstdint>

#include "conditioning/cubic_spline.h"

namespace fsp::edge {

struct SymbolSample {
  double i;
  double q;
  double power;      // i^2 + q^2
  double magnitude;  // sqrt(power)
};

class SampleInterpolator {
 public:
  // Builds the spline through i/q[0 .. length-1] (length >= 2). The arrays
  // stay the caller's and must outlive the interpolator; sigmaI, sigmaQ and
  // work hold length values each.
  void Build(const double* i, const double* q, int32_t length, double* sigmaI, double* sigmaQ, double* work);

  // The sample at t; false (nothing written) for t outside [0, length] or
  // before a build. Positions beyond the last point follow the last piece.
  bool At(double t, SymbolSample* out) const {
    if (length_ < 2 || !(t >= 0.0 && t <= length_)) return false;
    const FspUniformGrid grid;
    const int32_t k = fspSplineUniformInterval(t, length_);
    out->i = fspSplinePiece(grid, i_, sigmaI_, k, t);
    out->q = fspSplinePiece(grid, q_, sigmaQ_, k, t);
    out->power = out->i * out->i + out->q * out->q;
    out->magnitude = std::sqrt(out->power);
    return true;
  }

 private:
  const double* i_ = nullptr;
  const double* q_ = nullptr;
  const double* sigmaI_ = nullptr;
  const double* sigmaQ_ = nullptr;
  int32_t length_ = 0;
};

}  // namespace fsp::edge
