#include "sorrel/MatReal32.h"

#include "RealMatrixImpl.h"
#include "RealMatrixSelfTest.h"

namespace Sorrel {

template class RealMatrix<float, MatReal32>;

bool MatReal32::UnitTest(UnitTestRecorder& recorder) {
  using Cases = RealMatrixSelfTest<MatReal32, float>;
  static const SelfTestCase<Cases::Fixture> cases[] = {
      {"Copy", Cases::Copy},
      {"Assign", Cases::Assign},
      {"Add/Sub", Cases::AddSub},
      {"DotMul/Div", Cases::MulDiv},
      {"Add/Sub const", Cases::AddSubConstant},
      {"Mul/Div const", Cases::MulDivConstant},
      {"Export/Import const", Cases::ExportImport},
  };
  return RunSelfTest(recorder, "MatReal32", cases);
}

}  // namespace Sorrel
