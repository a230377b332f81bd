#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

class UnitTestRecorder;

// Algorithm hint of the transform plans (the platform's hint values).
enum SorrelAlgorithm {
  SorrelAlgHintNone = 0,
  SorrelAlgHintFast = 1,
  SorrelAlgHintAccurate = 2,
};

// Discrete Fourier transform of any length for real or complex data in single
// or double precision. The object keeps one platform plan per length and data
// type it has met, and one work buffer that only grows, so repeated transforms
// of one size neither plan nor allocate. One thread at a time per object.
//
// Scaling flag: 1 forward divided by n, 2 inverse divided by n (the default),
// 4 both divided by sqrt(n), 8 no division.
//
// In place: the complex transforms may be given one vector as out and in
// (also a vector whose view was moved, such as a ChirpZ result); the
// transform then runs in the vector's own block without a copy. The real
// transforms take vectors of different types, never one object.
class SORREL_API FT {
 public:
  FT();  // fast hint, inverse divided by n
  FT(int flag, SorrelAlgorithm hint);
  FT(const FT& other);             // same settings, plans and buffer of its own
  FT& operator=(const FT& other);  // drops its plans; same settings as other
  ~FT();

  // out is resized to the length n of in; n = 0 gives an empty out.
  void Forward(VecCplx32& out, const VecCplx32& in);
  void Inverse(VecCplx32& out, const VecCplx32& in);
  void Forward(VecCplx64& out, const VecCplx64& in);
  void Inverse(VecCplx64& out, const VecCplx64& in);
  // Real data: the full conjugate-symmetric spectrum of n bins.
  void Forward(VecCplx32& out, const VecReal32& in);
  void Forward(VecCplx64& out, const VecReal64& in);
  // Reads bins 0 .. n/2 of in and takes the rest as their conjugate mirror.
  void Inverse(VecReal32& out, const VecCplx32& in);
  void Inverse(VecReal64& out, const VecCplx64& in);

  int GetPlanCount() const;                         // plans made so far
  int GetBufferSize() const { return m_bufSize; }  // bytes of the work buffer

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  enum FTType {
    FT_REAL_16S = 0,
    FT_CPLX_16SC = 1,
    FT_REAL_32F = 2,
    FT_CPLX_32FC = 3,
    FT_REAL_64F = 4,
    FT_CPLX_64FC = 5,
  };
  struct PlanEntry;

  // The plan for (length, type, flag, hint), made on first use; throws
  // SORREL_MEMORY_ALLOCATION_ERROR when the platform cannot make it.
  void* GetSpec(int length, FTType type);
  void ResizeBuf(int bytes);
  void ReleaseAll();
  // The plan of the transform and a work buffer large enough for it.
  template <typename Platform>
  const typename Platform::Spec* Prepare(int n);

  void ComputeFT(const float* in, Cplx32* out, int n);
  void ComputeFT(const Cplx32* in, float* out, int n);
  void ComputeFT(const double* in, Cplx64* out, int n);
  void ComputeFT(const Cplx64* in, double* out, int n);
  void ComputeFT(const Cplx32* in, Cplx32* out, int n, int forward);
  void ComputeFT(const Cplx64* in, Cplx64* out, int n, int forward);

  SorrelAlgorithm m_hint;
  int m_flag;
  unsigned char* m_buf;
  int m_bufSize;
  PlanEntry* m_plans;
};

}  // namespace Sorrel
