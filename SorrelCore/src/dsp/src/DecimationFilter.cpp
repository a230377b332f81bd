#include "sorrel/DecimationFilter.h"

#include "InPlace.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

DecimationFilter::DecimationFilter(int nofStages, const VecReal32& taps)
    : m_stages(static_cast<std::size_t>(nofStages > 0 ? nofStages : 0), SFIRFilter(taps)),
      m_nofTaps(taps.GetSize()),
      m_nofStages(nofStages > 0 ? nofStages : 0) {}

template <typename V>
void DecimationFilter::Run(V& out, const V& in, V& stageIn, V& stageOut) {
  CopyView(stageIn, in);
  for (SFIRFilter& stage : m_stages) {
    stage.Apply(stageOut, stageIn, true);
    if (stageOut.GetSize() < 2) {
      out.Resize(0);
      return;
    }
    DSPUtils::Downsample(stageIn, stageOut, 2, 0);
  }
  CopyView(out, stageIn);
}

void DecimationFilter::Apply(VecReal32& out, const VecReal32& in) { Run(out, in, m_realIn, m_realOut); }

void DecimationFilter::Apply(VecCplx32& out, const VecCplx32& in) { Run(out, in, m_cplxIn, m_cplxOut); }

int DecimationFilter::GetRequiredInputLength(int outputLength) const {
  const int half = (m_nofTaps - 1) / 2;
  int m = outputLength;
  for (int i = 0; i < m_nofStages; ++i) m = (m + half) * 2;
  return m;
}

void DecimationFilter::Flush() {
  for (SFIRFilter& stage : m_stages) stage.Flush();
}

bool DecimationFilter::UnitTest(UnitTestRecorder& recorder) {
  // The 27-tap half-band filter: 0.5 at the centre, these at odd distances.
  const float odd[] = {0.3106239f, -0.0849921f, 0.0339994f, -0.0128340f, 0.0039867f, -0.0008924f, 0.0001090f};
  VecReal32 taps(27);
  taps.SetZero();
  taps[13] = 0.5f;
  for (int k = 0; k < 7; ++k) taps[13 - (2 * k + 1)] = taps[13 + (2 * k + 1)] = odd[k];
  DecimationFilter filter(2, taps);
  bool ok = filter.GetFilterChargeTime() == 78 && filter.GetRequiredInputLength(10) == 118;
  bool all = recorder.AddTestRecord("DecimationFilter", "Lengths", ok);
  VecReal32 ramp, out;
  DSPUtils::Ramp(ramp, 118, 0.0f, 1.0f);
  filter.Apply(out, ramp);
  ok = out.GetSize() == 10 && std::fabs(out[9] - 75.00014f) < 1e-4f;
  all &= recorder.AddTestRecord("DecimationFilter", "Ramp", ok);
  return all;
}

}  // namespace Sorrel
