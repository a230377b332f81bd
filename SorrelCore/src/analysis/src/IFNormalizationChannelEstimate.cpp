#include "DecibelVectors.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/IFNormalization.h"

#include <cmath>

namespace Sorrel {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kDegPerRad = 57.29577951308232;

}  // namespace

void IFNormalization::DivideOut(VecReal64& linAtTones, VecReal64& phaseAtTones, const VecReal64& freq,
                                const VecReal64& lin, const VecReal64& phase) {
  m_spline.Interpolate(linAtTones, freq, lin, m_freqAxis);
  m_spline.Interpolate(phaseAtTones, freq, phase, m_freqAxis);
  m_linMag /= linAtTones;
  m_ripplePha -= phaseAtTones;
}

void IFNormalization::EstimateChannelResponse(double offset) {
  // Sum of the whole periods, then both spectra.
  const int L = m_periodLen;
  const int periods = m_iq.GetSize() / L;
  m_periodSum.Resize(L);
  m_periodSum.SetZero();
  for (int k = 0; k < periods; ++k)
    for (int j = 0; j < L; ++j) {
      m_periodSum[j].re += m_iq[k * L + j].re;
      m_periodSum[j].im += m_iq[k * L + j].im;
    }
  m_ft.Forward(m_measSpec, m_periodSum);
  m_ft.Forward(m_refSpec, m_reference);
  DSPUtils::Phase(m_measPha, m_measSpec);
  DSPUtils::Phase(m_refPha, m_refSpec);
  DSPUtils::MagdB(m_measMag, m_measSpec);
  DSPUtils::MagdB(m_refMag, m_refSpec);

  const int e = static_cast<int>(m_combStep / (m_sampRate / L) + 0.5);
  const int p = static_cast<int>(std::ceil(m_analysisSpan * 0.5 / m_combStep));
  const int h = 2 * p;
  m_freqAxis.Resize(h);
  for (int i = 0; i < h; ++i) m_freqAxis[i] = m_ifFreq - p * m_combStep + offset + i * m_combStep;
  m_magDiff = m_measMag;
  m_magDiff -= m_refMag;
  m_phaDiff = m_measPha;
  m_phaDiff -= m_refPha;

  // Negative-frequency tones first, then 0 Hz and up.
  m_deltaMag.Resize(h);
  m_tonePha.Resize(h);
  int b = 0;
  for (int bin = L - p * e; bin < L && b < h; bin += e, ++b) {
    m_deltaMag[b] = m_magDiff[bin];
    m_tonePha[b] = m_phaDiff[bin];
  }
  for (int bin = 0; bin < p * e && b < h; bin += e, ++b) {
    m_deltaMag[b] = m_magDiff[bin];
    m_tonePha[b] = m_phaDiff[bin];
  }
  m_deltaMag -= m_deltaMag.Max();

  DSPUtils::MapPhase(m_tonePha);
  DSPUtils::Unwrap(m_unwrapped, m_tonePha, 2 * kPi);
  m_index.Resize(h);
  for (int i = 0; i < h; ++i) m_index[i] = i;
  double slope = 0.0, intercept = 0.0;
  DSPUtils::LinearLeastSquareFit(slope, intercept, m_ripplePha, m_index, m_unwrapped);
  m_ripplePha *= kDegPerRad;
  DbToLinear(m_linMag, m_deltaMag);

  if (m_useRFCal) {
    m_rfCal.Get(m_rfWinFreq, m_rfWinMag, m_rfWinPha, FREQ_BAND_LOW, m_calCenFreq, m_span);
    const int n = m_rfWinMag.GetSize();
    if (n > 0) m_rfWinMag -= m_rfWinMag[n % 2 ? (n - 1) / 2 : n / 2];
    DbToLinear(m_rfWinLin, m_rfWinMag);
    m_rfWinFreqIF = m_rfWinFreq;
    m_rfWinFreqIF += m_ifFreq - m_calCenFreq;
    DivideOut(m_rfMagInterp, m_rfPhaInterp, m_rfWinFreqIF, m_rfWinLin, m_rfWinPha);
  }
  if (m_useSourceResp) {
    DbToLinear(m_sourceLin, m_sourceMag);
    DSPUtils::MovingAverage(m_sourceLinAvg, m_sourceLin, m_movAvgLen);
    DSPUtils::MovingAverage(m_sourcePhaAvg, m_sourcePha, m_movAvgLen);
    m_sourceFreqIF = m_sourceFreq;
    m_sourceFreqIF += m_ifFreq - m_calCenFreq;
    DivideOut(m_sourceLinInterp, m_sourcePhaInterp, m_sourceFreqIF, m_sourceLinAvg, m_sourcePhaAvg);
  }
  LinearToDb(m_deltaMag, m_linMag);
}

}  // namespace Sorrel
