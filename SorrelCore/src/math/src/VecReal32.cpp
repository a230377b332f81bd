#include "sorrel/VecReal32.h"

#include "FloatVectorImpl.h"
#include "FloatVectorSelfTest.h"

namespace Sorrel {

template class FloatVector<float, VecReal32>;

void VecReal32::Export(double* dst, int n) const {
  for (int i = 0; i < n; ++i) dst[i] = m_data[i];
}

bool VecReal32::UnitTest(UnitTestRecorder& recorder) {
  return FloatVectorSelfTest<VecReal32>::Run(recorder, "VecReal32");
}

}  // namespace Sorrel
