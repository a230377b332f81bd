#include "DecibelVectors.h"
#include "LineResidual.h"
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

void IFNormalization::MeasurePeriodSpectrum() {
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
  DSPUtils::Phase(m_measPha, m_measSpec);
  DSPUtils::MagdB(m_measMag, m_measSpec);
}

int IFNormalization::PlaceTones(int& binsPerTone, double offset) {
  binsPerTone = static_cast<int>(m_combStep / (m_sampRate / m_periodLen) + 0.5);
  const int p = static_cast<int>(std::ceil(m_analysisSpan * 0.5 / m_combStep));
  m_freqAxis.Resize(2 * p);
  for (int i = 0; i < 2 * p; ++i) m_freqAxis[i] = m_ifFreq - p * m_combStep + offset + i * m_combStep;
  return p;
}

void IFNormalization::PickTones(VecReal64& mag, VecReal64& pha, const VecReal64& magBins,
                                const VecReal64& phaBins, int binsPerTone, int p) {
  // Negative-frequency tones first, then 0 Hz and up.
  const int L = m_periodLen, e = binsPerTone, h = 2 * p;
  mag.Resize(h);
  pha.Resize(h);
  int b = 0;
  for (int bin = L - p * e; bin < L && b < h; bin += e, ++b) {
    mag[b] = magBins[bin];
    pha[b] = phaBins[bin];
  }
  for (int bin = 0; bin < p * e && b < h; bin += e, ++b) {
    mag[b] = magBins[bin];
    pha[b] = phaBins[bin];
  }
}

void IFNormalization::RippleFromTonePhase(double degPerRad) {
  DSPUtils::MapPhase(m_tonePha);
  DSPUtils::Unwrap(m_unwrapped, m_tonePha, 2 * kPi);
  RemoveLine(m_ripplePha, m_unwrapped, m_index);
  m_ripplePha *= degPerRad;
}

void IFNormalization::EstimateChannelResponse(double offset) {
  MeasurePeriodSpectrum();
  m_ft.Forward(m_refSpec, m_reference);
  DSPUtils::Phase(m_refPha, m_refSpec);
  DSPUtils::MagdB(m_refMag, m_refSpec);

  int e = 0;
  const int p = PlaceTones(e, offset);
  m_magDiff = m_measMag;
  m_magDiff -= m_refMag;
  m_phaDiff = m_measPha;
  m_phaDiff -= m_refPha;
  PickTones(m_deltaMag, m_tonePha, m_magDiff, m_phaDiff, e, p);
  m_deltaMag -= m_deltaMag.Max();
  RippleFromTonePhase(kDegPerRad);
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
