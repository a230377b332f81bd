#pragma once

#include "sorrel/Interpolation.h"

namespace Sorrel {

// Nearest-neighbour interpolation. The borders between neighbours lie
// half-way between adjacent abscissae; a query exactly on an inner border
// takes the upper neighbour, exactly on the last border the lower one.
// Same checks and in-place rule as the linear interpolator.
class SORREL_API NearestInterpolation : public Interpolation {
 public:
  NearestInterpolation() = default;
  NearestInterpolation(const NearestInterpolation& other) = default;
  NearestInterpolation& operator=(const NearestInterpolation& other) = default;
  ~NearestInterpolation() override = default;

  // One point: the base's one-point forms, which call this class's vector
  // forms.
  using Interpolation::Interpolate;
  SorrelErrorCodeTag Interpolate(VecReal64& yi, VecReal64 const& x, VecReal64 const& y, VecReal64 const& xi) override;
  SorrelErrorCodeTag Interpolate(VecReal32& yi, VecReal32 const& x, VecReal32 const& y, VecReal32 const& xi) override;

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  // b[k] = (x[k] + x[k+1]) * 0.5, n - 1 borders.
  SorrelErrorCodeTag ComputeBorder(VecReal64& b, VecReal64 const& x, VecReal64 const& y);
  SorrelErrorCodeTag ComputeBorder(VecReal32& b, VecReal32 const& x, VecReal32 const& y);

  VecReal64 m_border64;  // borders of the last call
  VecReal32 m_border32;
};

}  // namespace Sorrel
