#pragma once

#include "sorrel/FloatVector.h"

namespace Sorrel {

class SORREL_API VecReal32;
extern template class SORREL_API FloatVector<float, VecReal32>;

// Vector of 32-bit floats.
class SORREL_API VecReal32 : public FloatVector<float, VecReal32> {
 public:
  using FloatVector::FloatVector;
  using FloatVector::Export;
  void Export(double* dst, int n) const;  // widened

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
