#pragma once

#include "sorrel/Interpolation.h"

namespace Sorrel {

// Makes interpolators by number.
class SORREL_API InterpolationFactory {
 public:
  InterpolationFactory() = default;
  InterpolationFactory(const InterpolationFactory& other) = default;
  InterpolationFactory& operator=(const InterpolationFactory& other) = default;
  virtual ~InterpolationFactory() = default;

  // Records the type and returns a new interpolator of it, owned by the
  // caller (deleted through the base); null for any other number.
  Interpolation* MakeInterpolation(InterpolationType type);
  InterpolationType GetType() { return m_type; }

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  InterpolationType m_type = INTERPOLATION_LINEAR;
};

}  // namespace Sorrel
