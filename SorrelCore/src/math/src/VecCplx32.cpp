#include "sorrel/VecCplx32.h"

#include "FloatVectorImpl.h"
#include "FloatVectorSelfTest.h"

namespace Sorrel {

template class FloatVector<Cplx32, VecCplx32>;

VecCplx32& VecCplx32::Mul(float c) {
  ippsMulC_32f_I(c, reinterpret_cast<float*>(m_data), 2 * m_size);
  return *this;
}

VecCplx32& VecCplx32::Sub(const VecCplx32& v, int dstStart, int srcStart, int n) {
  // Going forward, a source run that starts before an overlapping
  // destination run would be read after it was written: it is copied first.
  if (&v == this && srcStart < dstStart && srcStart + n > dstStart) {
    VecCplx32 run;
    run.Import(m_data + srcStart, n);
    ippsSub_32fc_I(detail::Raw(run.m_data), detail::Raw(m_data + dstStart), n);
    return *this;
  }
  ippsSub_32fc_I(detail::Raw(v.m_data + srcStart), detail::Raw(m_data + dstStart), n);
  return *this;
}

void VecCplx32::Import(const double* re, const double* im, int n) {
  Resize(n);
  for (int i = 0; i < n; ++i) m_data[i] = Cplx32{static_cast<float>(re[i]), static_cast<float>(im[i])};
}

void VecCplx32::Export(double* re, double* im, int n) const {
  for (int i = 0; i < n; ++i) {
    re[i] = m_data[i].re;
    im[i] = m_data[i].im;
  }
}

bool VecCplx32::UnitTest(UnitTestRecorder& recorder) {
  return FloatVectorSelfTest<VecCplx32>::Run(recorder, "VecCplx32");
}

}  // namespace Sorrel
