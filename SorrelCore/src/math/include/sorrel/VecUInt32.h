#pragma once

#include "sorrel/IntVector.h"

namespace Sorrel {

class SORREL_API VecUInt32;
extern template class SORREL_API IntVector<unsigned int, VecUInt32>;

// Vector of 32-bit unsigned integers.
class SORREL_API VecUInt32 : public IntVector<unsigned int, VecUInt32> {
 public:
  using IntVector::IntVector;

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
