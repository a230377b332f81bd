#include "sorrel/DSPUtils.h"
#include "sorrel/IFNormalization.h"

namespace Sorrel {

void IFNormalization::ShiftAndLowPass(VecCplx64& out, const VecReal64& filter, const VecReal64& lowPass,
                                      QuarterRateScratch scratch) {
  // Multiplying by e^(-j pi i / 2) = 1, -j, -1, j, ... moves the quarter-rate
  // centre to 0 Hz.
  const int n = filter.GetSize();
  scratch.i.Resize(n);
  scratch.q.Resize(n);
  scratch.i.SetZero();
  scratch.q.SetZero();
  for (int k = 0; k < n; ++k) {
    switch (k % 4) {
      case 0: scratch.i[k] = filter[k]; break;
      case 1: scratch.q[k] = -filter[k]; break;
      case 2: scratch.i[k] = -filter[k]; break;
      default: scratch.q[k] = filter[k]; break;
    }
  }
  DSPUtils::Conv(scratch.iFilt, scratch.i, lowPass);
  DSPUtils::Conv(scratch.qFilt, scratch.q, lowPass);
  out.Resize(scratch.iFilt.GetSize());
  for (int k = 0; k < out.GetSize(); ++k) {
    out[k].re = scratch.iFilt[k];
    out[k].im = scratch.qFilt[k];
  }
}

void IFNormalization::GenerateBasebandFilter(VecCplx64& out, const VecReal64& filter) {
  const VecReal64& lowPass = m_designSpan / m_sampRate >= 0.75 ? m_lpf1 : m_lpf;
  ShiftAndLowPass(m_bbCplx, filter, lowPass, {m_bbI, m_bbQ, m_bbIFilt, m_bbQFilt});
  DSPUtils::Downsample(out, m_bbCplx, 2);
}

}  // namespace Sorrel
