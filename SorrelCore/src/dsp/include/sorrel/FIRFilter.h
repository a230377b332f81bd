#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

class UnitTestRecorder;

// Filters a whole record with taps given by the caller: the full linear
// convolution y = taps * in (length N + L - 1), of which out shows L values,
// starting at y[N / 2] (integer division) when align is set, else at y[0].
// With align and an odd symmetric filter the output is time-aligned with the
// input. out always takes the input's length; the real form leaves out as a
// view into the longer convolution block (no copy). Empty taps give L zeros.
//
// No state is kept between calls; the scratch vectors are, so repeated calls
// with records of one length allocate nothing after the first. out may be
// the same vector as in (the input is first copied to scratch).
class SORREL_API FIRFilter {
 public:
  FIRFilter() = default;

  void Apply(VecReal32& out, const VecReal32& taps, const VecReal32& in, bool align);
  // Real taps on complex data: real and imaginary parts filtered apart, each
  // where it lies in the samples.
  void Apply(VecCplx32& out, const VecReal32& taps, const VecCplx32& in, bool align);
  // Complex taps hr + j hi: re = hr*xr - hi*xi, im = hr*xi + hi*xr.
  void Apply(VecCplx32& out, const VecCplx32& taps, const VecCplx32& in, bool align);
  // Real taps on complex data in double precision.
  void Apply(VecCplx64& out, const VecReal64& taps, const VecCplx64& in, bool align);
  // y[position] of the full convolution of real taps with complex data alone
  // (0 <= position < N + L - 1): to the bit the value Apply gives there, for
  // a caller that needs a few outputs of a long record.
  static Cplx32 OutputAt(const VecReal32& taps, const VecCplx32& in, int position);

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  VecReal32 m_re, m_first;             // copies of a real input or taps that are also the output
  VecReal32 m_tapsRe, m_tapsIm;        // parts of complex taps
  VecCplx32 m_source, m_byRe, m_byIm;  // copy of a complex input that is the output; partial results
  VecCplx64 m_source64;
};

}  // namespace Sorrel
