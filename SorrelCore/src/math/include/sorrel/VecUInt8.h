#pragma once

#include "sorrel/IntVector.h"

namespace Sorrel {

class SORREL_API VecUInt8;
extern template class SORREL_API IntVector<unsigned char, VecUInt8>;

// Vector of bytes.
class SORREL_API VecUInt8 : public IntVector<unsigned char, VecUInt8> {
 public:
  using IntVector::IntVector;

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
