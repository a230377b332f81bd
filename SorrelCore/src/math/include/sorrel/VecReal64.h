#pragma once

#include "sorrel/FloatVector.h"

namespace Sorrel {

class SORREL_API VecReal64;
extern template class SORREL_API FloatVector<double, VecReal64>;

// Vector of 64-bit floats.
class SORREL_API VecReal64 : public FloatVector<double, VecReal64> {
 public:
  using FloatVector::FloatVector;
  // Widens into this vector, resized by the growth rule.
  VecReal64& operator=(const BaseVector<float>& v);

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
