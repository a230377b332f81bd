#include "sorrel/VecReal64.h"

#include "FloatVectorImpl.h"
#include "FloatVectorSelfTest.h"

namespace Sorrel {

template class FloatVector<double, VecReal64>;

VecReal64& VecReal64::operator=(const BaseVector<float>& v) {
  Import(v);
  return *this;
}

bool VecReal64::UnitTest(UnitTestRecorder& recorder) {
  return FloatVectorSelfTest<VecReal64>::Run(recorder, "VecReal64");
}

}  // namespace Sorrel
