#pragma once

#include "sorrel/IntVector.h"

namespace Sorrel {

class SORREL_API VecInt16;
extern template class SORREL_API IntVector<short, VecInt16>;

// Vector of 16-bit signed integers.
class SORREL_API VecInt16 : public IntVector<short, VecInt16> {
 public:
  using IntVector::IntVector;

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
