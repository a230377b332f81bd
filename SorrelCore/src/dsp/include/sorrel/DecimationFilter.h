#pragma once

#include "sorrel/SFIRFilter.h"

#include <vector>

namespace Sorrel {

class UnitTestRecorder;

// Decimation by 2^nofStages: each stage filters with the stage taps
// (discarding its transient) and keeps every second value from the first.
// An input that leaves fewer than 2 values after a stage gives an empty
// output. Stages keep their delay lines between calls; Flush clears them.
// Copies own their own stages. out may be the same vector as in.
class SORREL_API DecimationFilter {
 public:
  DecimationFilter(int nofStages, const VecReal32& taps);

  void Apply(VecReal32& out, const VecReal32& in);
  void Apply(VecCplx32& out, const VecCplx32& in);
  // The input length that yields exactly outputLength values.
  int GetRequiredInputLength(int outputLength) const;
  int GetFilterChargeTime() const { return GetRequiredInputLength(0); }
  void Flush();

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  template <typename V>
  void Run(V& out, const V& in, V& stageIn, V& stageOut);

  std::vector<SFIRFilter> m_stages;
  int m_nofTaps;
  int m_nofStages;
  VecReal32 m_realIn, m_realOut;
  VecCplx32 m_cplxIn, m_cplxOut;
};

}  // namespace Sorrel
