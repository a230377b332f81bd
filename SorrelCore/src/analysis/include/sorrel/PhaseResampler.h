#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/FIRFilter.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecReal32.h"

namespace Sorrel {

class UnitTestRecorder;

// Delays a block by a fraction of a sample with Lagrange interpolation taps
// (N = 15 by default, centre c = (N - 1) / 2). After Apply, out[shift + k]
// estimates the input at the position k + c + phase; shift is increased by
// the caller's value (the taps' own shift plus c). A phase outside
// -(c + 0.5) .. c + 0.5 leaves the taps a unit impulse at c (a plain delay of
// c samples) and only adds c to shift. out may be the input vector.
class PhaseResampler {
 public:
  PhaseResampler() = default;

  ANALYSIS_API void SetFilterLength(int n);  // n below 1 throws SORREL_INVALID_INPUT_PARAMETER
  int GetFilterLength() const { return m_filterLength; }
  const VecReal32& GetTaps() const { return m_taps; }  // those of the last call

  ANALYSIS_API void Apply(VecReal32& out, int& shift, const VecReal32& in, float phase);
  ANALYSIS_API void Apply(VecCplx32& out, int& shift, const VecCplx32& in, float phase);
  // Apply for a few outputs: SetPhase makes the taps of phase and adds to
  // shift what Apply adds; OutputAt(in, k) is then out[k] of Apply on in.
  ANALYSIS_API void SetPhase(int& shift, float phase);
  Cplx32 OutputAt(const VecCplx32& in, int k) const { return FIRFilter::OutputAt(m_taps, in, k); }

  ANALYSIS_API static bool UnitTest(UnitTestRecorder& recorder);

 private:
  void ComputeCoef(VecReal32& taps, int& shift, float phase);

  int m_filterLength = 15;
  VecReal32 m_taps;
  FIRFilter m_engine;
};

}  // namespace Sorrel
