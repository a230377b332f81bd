#pragma once

#include "sorrel/RealMatrix.h"

namespace Sorrel {

class SORREL_API MatReal64;
extern template class SORREL_API RealMatrix<double, MatReal64>;

// Matrix of 64-bit floats.
class SORREL_API MatReal64 : public RealMatrix<double, MatReal64> {
 public:
  using RealMatrix::RealMatrix;

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
