#pragma once

#include "sorrel/IntVector.h"

namespace Sorrel {

class SORREL_API VecInt32;
extern template class SORREL_API IntVector<int, VecInt32>;

// Vector of 32-bit signed integers.
class SORREL_API VecInt32 : public IntVector<int, VecInt32> {
 public:
  using IntVector::IntVector;

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
