#include "sorrel/FIRBaseFilter.h"

namespace Sorrel {

void FIRBaseFilter::Apply(VecReal32& out, const VecReal32& in, bool align) { m_engine.Apply(out, m_taps, in, align); }

void FIRBaseFilter::Apply(VecCplx32& out, const VecCplx32& in, bool align) { m_engine.Apply(out, m_taps, in, align); }

void FIRBaseFilter::GetTaps(VecReal32& out) const { out = m_taps; }

void FIRBaseFilter::SetTaps(const VecReal32& taps) {
  m_taps = taps;
  m_nofTaps = taps.GetSize();
  m_delay = static_cast<float>(m_nofTaps - 1) / 2.0f;
}

}  // namespace Sorrel
