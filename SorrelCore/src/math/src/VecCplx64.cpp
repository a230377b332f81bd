#include "sorrel/VecCplx64.h"

#include "FloatVectorImpl.h"
#include "FloatVectorSelfTest.h"

namespace Sorrel {

template class FloatVector<Cplx64, VecCplx64>;

bool VecCplx64::UnitTest(UnitTestRecorder& recorder) {
  return FloatVectorSelfTest<VecCplx64>::Run(recorder, "VecCplx64");
}

}  // namespace Sorrel
