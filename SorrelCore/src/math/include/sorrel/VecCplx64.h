#pragma once

#include "sorrel/FloatVector.h"

namespace Sorrel {

class SORREL_API VecCplx64;
extern template class SORREL_API FloatVector<Cplx64, VecCplx64>;

// Vector of double-precision complex values.
class SORREL_API VecCplx64 : public FloatVector<Cplx64, VecCplx64> {
 public:
  using FloatVector::FloatVector;

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
