#include "sorrel/DigitalSource.h"

#include "HalfBandDecimator.h"
#include "InPlace.h"
#include "sorrel/DSPUtils.h"

#include <cmath>

namespace Sorrel {

const int DigitalSource::halfBandFilterTaps = 27;
const float DigitalSource::halfBandFilterCoefs[20] = {SORREL_HALF_BAND_27_COEFS};
const int DigitalSource::halfBandLastFilterTaps = 51;
const float DigitalSource::halfBandLastFilterCoefs[29] = {SORREL_HALF_BAND_51_COEFS};

DigitalSource::DigitalSource()
    : m_sourceCenter(-1),
      m_sourceSpan(-1),
      m_sourceFs(-1),
      m_center(0),
      m_span(0),
      m_filterLength(-1),
      m_stages(0),
      m_outFs(0),
      m_finalStage(false) {}

DigitalSource::DigitalSource(const DigitalSource& other) = default;
DigitalSource& DigitalSource::operator=(const DigitalSource& other) = default;
DigitalSource::~DigitalSource() = default;

void DigitalSource::SetSource(double center, double span, double fs) {
  if (center == m_sourceCenter && span == m_sourceSpan && fs == m_sourceFs) return;
  m_sourceCenter = center;
  m_sourceSpan = span;
  m_sourceFs = fs;
  m_center = m_span = 0;
  m_finalStage = false;
  m_filterLength = -1;
}

int DigitalSource::SetParameters(double center, double span) {
  if (span == m_sourceSpan) {
    m_outFs = m_sourceFs;
    m_stages = 0;
    m_finalStage = false;
    m_filterLength = 0;
  } else if (span != m_span || m_filterLength < 0) {
    m_stages = HalfBandStageCount(m_sourceFs, span);
    m_outFs = m_sourceFs / std::ldexp(1.0, m_stages);
    m_finalStage = span / m_outFs <= 0.4;
    if (m_finalStage) m_outFs /= 2;
    m_filterLength = HalfBandInputLength(0, m_stages, m_finalStage);
  }
  m_center = center;
  m_span = span;
  return m_filterLength;
}

void DigitalSource::GetOutputParameters(double& outFs, int& outLength, int inLength) const {
  outFs = m_outFs;
  outLength = inLength;
  for (int i = 0; i < m_stages; ++i) outLength = outLength / 2 - 13;
  if (m_finalStage) outLength = outLength / 2 - 25;
}

double DigitalSource::GetMaxSpanLimit(double rate) const {
  const double c = m_sourceFs / rate;
  if (c <= 1) return m_sourceSpan;
  double d = 2;
  while (d < c) d *= 2;
  if (c - std::trunc(c) > 1e-40f) d /= 2;  // not a whole ratio
  return d > 1 ? 0.8 * m_sourceFs / d : m_sourceSpan;
}

int DigitalSource::GetRequiredOrigDataLen(int outLength) const {
  return HalfBandInputLength(outLength, m_stages, m_finalStage);
}

int DigitalSource::GetPreChargeTime() const { return GetRequiredOrigDataLen(0) / 2; }

void DigitalSource::Apply(VecCplx32& out, const VecCplx32& source) {
  DSPUtils::ShiftFreq(m_bufferA, source, ShiftToBaseband(m_sourceCenter, m_center, m_sourceFs), 0.0);
  const HalfBandFilter stage{halfBandFilterTaps, halfBandFilterCoefs};
  const HalfBandFilter last{halfBandLastFilterTaps, halfBandLastFilterCoefs};
  RunDecimationChain(m_bufferA, m_bufferB, m_stages, m_finalStage, stage, last);
  CopyView(out, m_bufferA);
}

}  // namespace Sorrel
