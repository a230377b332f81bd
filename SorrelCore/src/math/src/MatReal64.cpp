#include "sorrel/MatReal64.h"

#include "RealMatrixImpl.h"
#include "RealMatrixSelfTest.h"
#include "sorrel/MathUtils.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

template class RealMatrix<double, MatReal64>;

namespace {

using Cases = RealMatrixSelfTest<MatReal64, double>;

// Rows filled from vectors: v = 0 .. 3, then v reversed, then v again.
bool ImportRows(Cases::Fixture&) {
  VecReal64 v(4);
  for (int i = 0; i < 4; ++i) v[i] = i;
  VecReal64 w(v);
  MathUtils::Flip(w);
  MatReal64 m(3, 4);
  m.Import(0, v);
  m.Import(1, w);
  m.Import(2, v);
  return m[1][0] == 3;
}

}  // namespace

bool MatReal64::UnitTest(UnitTestRecorder& recorder) {
  static const SelfTestCase<Cases::Fixture> cases[] = {
      {"Copy", Cases::Copy},
      {"Assign", Cases::Assign},
      {"Add/Sub", Cases::AddSub},
      {"Mul/Div", Cases::MulDiv},
      {"Add/Sub const", Cases::AddSubConstant},
      {"Mul/Div const", Cases::MulDivConstant},
      {"Export/Import const", Cases::ExportImport},
      {"Import-VecReal64", ImportRows},
  };
  return RunSelfTest(recorder, "MatReal64", cases);
}

}  // namespace Sorrel
