#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VecCplx32.h"

struct IppsFFTSpec_C_32fc;
struct IppsDFTSpec_C_32fc;

namespace Sorrel {

class UnitTestRecorder;

// Complex single-precision transform of 2^order points, planned at
// construction (accurate hint, inverse divided by the length). The input
// holds exactly 2^order points, else SORREL_INVALID_INPUT_PARAMETER is
// thrown; out is resized to the input length. out and in may be one vector:
// the transform then runs in place. One thread at a time per object.
class SORREL_API FFT {
 public:
  explicit FFT(int order);  // 0 <= order <= 27
  FFT(const FFT& other);    // a plan and buffer of its own
  FFT& operator=(const FFT& other);
  ~FFT();

  void Forward(VecCplx32& out, const VecCplx32& in);
  void Inverse(VecCplx32& out, const VecCplx32& in);

  static bool UnitTest(UnitTestRecorder& recorder);
  // Times forward transforms of the sizes 2^6 .. 2^24 and records the rates.
  static bool UnitTimeTest(UnitTestRecorder& recorder);
  static bool UnitTimeTest(UnitTestRecorder& recorder, int count, int order);
  // Forward transforms of 2^24 points until the process is interrupted.
  static void UnitLoopTest();

 private:
  void Release();

  IppsFFTSpec_C_32fc* m_spec;
  unsigned char* m_buf;
  int m_order;
};

// Complex single-precision transform of n points (any n >= 1), planned at
// construction like FFT, with the same input check and in-place rule.
class SORREL_API DFT {
 public:
  explicit DFT(int n);
  DFT(const DFT& other);
  DFT& operator=(const DFT& other);
  ~DFT();

  void Forward(VecCplx32& out, const VecCplx32& in);
  void Inverse(VecCplx32& out, const VecCplx32& in);

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  void Release();

  IppsDFTSpec_C_32fc* m_spec;
  unsigned char* m_buf;
  int m_length;
};

}  // namespace Sorrel
