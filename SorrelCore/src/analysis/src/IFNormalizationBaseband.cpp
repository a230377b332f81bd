#include "sorrel/DSPUtils.h"
#include "sorrel/IFNormalization.h"

namespace Sorrel {

void IFNormalization::GenerateBasebandFilter(VecCplx64& out, const VecReal64& filter) {
  // Multiplying by e^(-j pi i / 2) = 1, -j, -1, j, ... moves the quarter-rate
  // centre to 0 Hz.
  const int n = filter.GetSize();
  m_bbI.Resize(n);
  m_bbQ.Resize(n);
  m_bbI.SetZero();
  m_bbQ.SetZero();
  for (int i = 0; i < n; ++i) {
    switch (i % 4) {
      case 0: m_bbI[i] = filter[i]; break;
      case 1: m_bbQ[i] = -filter[i]; break;
      case 2: m_bbI[i] = -filter[i]; break;
      default: m_bbQ[i] = filter[i]; break;
    }
  }
  const VecReal64& lowPass = m_designSpan / m_sampRate >= 0.75 ? m_lpf1 : m_lpf;
  DSPUtils::Conv(m_bbIFilt, m_bbI, lowPass);
  DSPUtils::Conv(m_bbQFilt, m_bbQ, lowPass);
  m_bbCplx.Resize(m_bbIFilt.GetSize());
  for (int i = 0; i < m_bbCplx.GetSize(); ++i) {
    m_bbCplx[i].re = m_bbIFilt[i];
    m_bbCplx[i].im = m_bbQFilt[i];
  }
  DSPUtils::Downsample(out, m_bbCplx, 2);
}

}  // namespace Sorrel
