#include "sorrel/MatReal64.h"

#include "RealMatrixImpl.h"

namespace Sorrel {

template class RealMatrix<double, MatReal64>;

bool MatReal64::UnitTest(UnitTestRecorder& recorder) {
  return RunRealMatrixSelfTest<MatReal64, double>(recorder, "MatReal64");
}

}  // namespace Sorrel
