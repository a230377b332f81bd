#pragma once

#include "sorrel/RealMatrix.h"

namespace Sorrel {

class SORREL_API MatReal32;
extern template class SORREL_API RealMatrix<float, MatReal32>;

// Matrix of 32-bit floats.
class SORREL_API MatReal32 : public RealMatrix<float, MatReal32> {
 public:
  using RealMatrix::RealMatrix;

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
