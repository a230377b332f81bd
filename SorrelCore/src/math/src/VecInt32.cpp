#include "sorrel/VecInt32.h"

#include "IntVectorImpl.h"

namespace Sorrel {

template class IntVector<int, VecInt32>;

bool VecInt32::UnitTest(UnitTestRecorder& recorder) {
  return RunIntVectorSelfTest<VecInt32>(recorder, "VecInt32");
}

}  // namespace Sorrel
