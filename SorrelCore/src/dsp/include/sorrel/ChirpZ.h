#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"

namespace Sorrel {

class FT;
class UnitTestRecorder;

// Chirp-z transform (Bluestein): the spectrum of a block of n samples at m
// equally spaced frequencies fStart + k * fStep (k < m, same unit as the
// sampling rate fs), X[k] = sum in[j] e^(-i 2 pi j (fStart + k fStep) / fs),
// not divided by n. Tables are built once at construction in the chosen
// precision; one thread at a time per object.
class SORREL_API ChirpZ {
 public:
  ChirpZ(int n, double fs, int m, double fStart, double fStep, bool doublePrecision);
  ChirpZ(const ChirpZ& other);  // tables copied, a transform object of its own
  ChirpZ& operator=(const ChirpZ& other);
  ~ChirpZ();

  // in holds at least n samples and is not out; the call's precision matches
  // the construction (else SORREL_INVALID_INPUT_PARAMETER is thrown). out
  // becomes a view of m points inside a block of the transform length.
  void Apply(VecCplx32& out, const VecCplx32& in);
  void Apply(VecCplx64& out, const VecCplx64& in);

  int GetTransformLength() const { return m_fftLen; }
  int GetChirpLength() const { return m_chirpLen; }

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  VecCplx64 m_premul64;
  VecCplx64 m_kernel64;
  VecCplx64 m_kernelSpec64;
  VecCplx64 m_work1_64;
  VecCplx64 m_work2_64;
  VecCplx64 m_chirp64;
  VecCplx32 m_premul32;
  VecCplx32 m_kernel32;
  VecCplx32 m_kernelSpec32;
  VecCplx32 m_work1_32;
  VecCplx32 m_work2_32;
  VecCplx32 m_chirp32;
  int m_n;
  int m_m;
  int m_fftLen;
  int m_chirpLen;
  bool m_double;
  FT* m_ft;
};

}  // namespace Sorrel
