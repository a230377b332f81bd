#include "sorrel/VecInt16.h"

#include "IntVectorImpl.h"

namespace Sorrel {

template class IntVector<short, VecInt16>;

bool VecInt16::UnitTest(UnitTestRecorder& recorder) {
  return RunIntVectorSelfTest<VecInt16>(recorder, "VecInt16");
}

}  // namespace Sorrel
