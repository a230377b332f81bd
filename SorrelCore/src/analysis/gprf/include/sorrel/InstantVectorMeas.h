#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecReal32.h"

namespace Sorrel {

class UnitTestRecorder;

// Per-sample traces of complex baseband samples: level in dBm (the
// magnitude as an rms voltage in 50 ohms), phase in degrees (wrapped or
// unwrapped) and instantaneous frequency.
class ANALYSIS_API InstantVectorMeas {
 public:
  InstantVectorMeas();
  InstantVectorMeas(const InstantVectorMeas& other) = default;
  InstantVectorMeas& operator=(const InstantVectorMeas& other) = default;
  virtual ~InstantVectorMeas();

  void Amplitude(VecReal32& out, const VecCplx32& iq);
  void Phase(VecReal32& out, const VecCplx32& iq);  // (-180, 180]
  void PhaseUnwrapped(VecReal32& out, const VecCplx32& iq);
  // n - 1 values for n samples (none for fewer than two): the phase step
  // from each sample to the next in the unit of fs (cycles per sample when
  // fs is 1), from the product with the previous sample's conjugate, so a
  // step of up to half a cycle needs no unwrapping.
  void Frequency(VecReal32& out, const VecCplx32& iq, float fs);
  // The same as Frequency; no filter is applied.
  void FrequencyFiltered(VecReal32& out, const VecCplx32& iq, float fs);

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  VecReal32 m_values;  // phase or magnitude
  VecReal32 m_re;      // parts of the sample-to-sample products
  VecReal32 m_im;
};

}  // namespace Sorrel
