#include "sorrel/VecUInt32.h"

#include "IntVectorImpl.h"

namespace Sorrel {

template class IntVector<unsigned int, VecUInt32>;

bool VecUInt32::UnitTest(UnitTestRecorder& recorder) {
  return RunIntVectorSelfTest<VecUInt32>(recorder, "VecUInt32");
}

}  // namespace Sorrel
