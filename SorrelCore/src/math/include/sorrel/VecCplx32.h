#pragma once

#include "sorrel/FloatVector.h"

namespace Sorrel {

class SORREL_API VecCplx32;
extern template class SORREL_API FloatVector<Cplx32, VecCplx32>;

// Vector of single-precision complex values.
class SORREL_API VecCplx32 : public FloatVector<Cplx32, VecCplx32> {
 public:
  using FloatVector::FloatVector;
  using FloatVector::Mul;
  using FloatVector::operator*=;
  using FloatVector::Sub;
  using FloatVector::Import;
  using FloatVector::Export;

  // Scales real and imaginary parts alike.
  VecCplx32& Mul(float c);
  VecCplx32& operator*=(float c) { return Mul(c); }
  // this[dstStart + i] -= v[srcStart + i] for i < n; no bounds check. v may
  // be this vector, with the two runs overlapping: every v[srcStart + i] is
  // taken as it was before the call.
  VecCplx32& Sub(const VecCplx32& v, int dstStart, int srcStart, int n);
  using FloatVector::Store;
  using FloatVector::Load;
  void Import(const double* re, const double* im, int n);  // rounded pairs
  void Export(double* re, double* im, int n) const;       // widened parts

  // Vector files with three auxiliary header values: stored, read back from
  // the header alone (the vector untouched), and a slice of count elements
  // from element start.
  void Store(const char* path, float a, float b, float c) const;
  void Load(const char* path, int& count, float& a, float& b, float& c);
  void Load(const char* path, int start, int count);

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
