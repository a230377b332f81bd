#include "sorrel/MatReal32.h"

#include "RealMatrixImpl.h"

namespace Sorrel {

template class RealMatrix<float, MatReal32>;

bool MatReal32::UnitTest(UnitTestRecorder& recorder) {
  return RunRealMatrixSelfTest<MatReal32, float>(recorder, "MatReal32");
}

}  // namespace Sorrel
