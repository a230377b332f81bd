#include "sorrel/VecUInt8.h"

#include "IntVectorImpl.h"

namespace Sorrel {

template class IntVector<unsigned char, VecUInt8>;

bool VecUInt8::UnitTest(UnitTestRecorder& recorder) {
  return RunIntVectorSelfTest<VecUInt8>(recorder, "VecUInt8");
}

}  // namespace Sorrel
