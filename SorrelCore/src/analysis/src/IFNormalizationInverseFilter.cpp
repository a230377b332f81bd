#include "DecibelVectors.h"
#include "LineResidual.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/IFNormalization.h"
#include "sorrel/MathUtils.h"
#include "sorrel/SorrelException.h"

#include <cmath>

namespace Sorrel {

namespace {

constexpr double kRadPerDeg = 3.14159265358979 * 0.005555555555555556;

}  // namespace

SorrelErrorCodeTag IFNormalization::InverseFilter(VecReal64& filter) {
  SorrelErrorCodeTag result = SORREL_NO_ERROR;
  const int N = m_fftSize;
  const int d = static_cast<int>(std::ceil(m_designSpan * 0.5 / m_gridStep));
  // The grid must fit into the half spectrum around bin N / 4.
  if (N < 4 || d < 0 || d > N / 4) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);

  DbToLinear(m_linMag, m_deltaMag);
  m_freqWork = m_freqAxis;

  if (m_useHighBandCal && m_highBandFreq.GetSize() == 0) {
    const bool high = m_bandNo >= FREQ_BAND_HIGH1 && m_bandNo <= FREQ_BAND_HIGH4;
    m_highBandCal.Get(m_hbMagAtRef, m_hbRefFreq, high ? m_bandNo : FREQ_BAND_HIGH1, m_rfFreq);
    m_hbMagAtRef += m_hbRefMag;
    DerivePhase(m_hbDerived, m_freqWork, m_hbMagAtRef, m_hbRefFreq);
    m_highBandPha = m_hbDerived;
    MathUtils::Flip(m_hbMagAtRef);
    MathUtils::Flip(m_hbDerived);
    m_hbDerived *= -1.0;
    DbToLinear(m_hbLin, m_hbMagAtRef);
    m_hbFreqIF = m_hbRefFreq;
    m_hbFreqIF += m_ifFreq;
    m_spline.Interpolate(m_hbLinInterp, m_hbFreqIF, m_hbLin, m_freqWork);
    m_linMag *= m_hbLinInterp;
    m_ripplePha += m_hbDerived;
    m_phaseCopy = m_ripplePha;
    m_linMag /= m_linMag.Max();
    RemoveLine(m_ripplePha, m_ripplePha, m_index);
  }

  if (m_useRFCal && m_bandNo == FREQ_BAND_LOW) {
    const int n = m_rfWinMag.GetSize();
    if (n > 0) m_rfWinMag -= m_rfWinMag[n % 2 ? (n - 1) / 2 : n / 2];
    DbToLinear(m_rfWinLin, m_rfWinMag);
    m_rfWinFreqIF = m_rfWinFreq;
    m_rfWinFreqIF += m_ifFreq - m_rfFreq;
    m_spline.Interpolate(m_rfMagInterp, m_rfWinFreqIF, m_rfWinLin, m_freqWork);
    m_spline.Interpolate(m_rfPhaInterp, m_rfWinFreqIF, m_rfWinPha, m_freqWork);
    m_linMag *= m_rfMagInterp;
    m_ripplePha += m_rfPhaInterp;
    m_linMag /= m_linMag.Max();
  }

  const int n = 2 * d + 1;
  m_gridFreq.Resize(n);
  for (int i = 0; i < n; ++i) m_gridFreq[i] = m_ifFreq - d * m_gridStep + i * m_gridStep;
  m_spline.Interpolate(m_gridMag, m_freqWork, m_linMag, m_gridFreq);

  m_extGainAtCF = 0.0;
  if (m_useExtTable) {
    m_extFreqRF = m_gridFreq;
    m_extFreqRF += m_rfFreq - m_ifFreq;
    double flatness = 0.0;
    m_extTable.Get(m_extCorr, m_extGainAtCF, flatness, m_extFreqRF, m_rfFreq - m_span / 2, m_rfFreq + m_span / 2);
    if (m_extFlatnessLimit > 0 && flatness > m_extFlatnessLimit) {
      result = SORREL_INVERSE_FILTER_SPREAD_LIMIT;
    } else {
      if (m_bandNo >= FREQ_BAND_HIGH1 && m_bandNo <= FREQ_BAND_HIGH4) MathUtils::Flip(m_extCorr);
      DbToLinear(m_extLin, m_extCorr);
      m_gridMag /= m_extLin;
      m_gridMag *= std::pow(10.0, flatness * 0.05) / m_gridMag.Max();
    }
  }

  m_spline.Interpolate(m_gridPha, m_freqWork, m_ripplePha, m_gridFreq);
  m_invRe.Resize(n);
  m_invIm.Resize(n);
  for (int i = 0; i < n; ++i) {
    m_invRe[i] = std::cos(m_gridPha[i] * kRadPerDeg) / m_gridMag[i];
    m_invIm[i] = std::sin(-m_gridPha[i] * kRadPerDeg) / m_gridMag[i];
  }

  const int half = N / 2 + 1;
  const int K = N / 4 - d;
  m_halfRe.Resize(half);
  m_halfIm.Resize(half);
  m_halfRe.SetZero();
  m_halfIm.SetZero();
  for (int i = 0; i < n; ++i) {
    m_halfRe[K + i] = m_invRe[i];
    m_halfIm[K + i] = m_invIm[i];
  }
  PolyEdgeFilter(m_halfSpec, K, K, m_halfRe, m_halfIm, 1);

  // Conjugate flip of the half spectrum, then its first N / 2 + 1 bins as
  // the real transform's input.
  m_fullSpec.Resize(half);
  for (int k = 0; k < half; ++k) {
    m_fullSpec[k].re = m_halfSpec[N / 2 - k].re;
    m_fullSpec[k].im = -m_halfSpec[N / 2 - k].im;
  }
  m_spec.Resize(N);
  m_spec.SetZero();
  for (int k = 0; k < half; ++k) m_spec[k] = m_fullSpec[k];
  m_ft.Inverse(m_impulse, m_spec);
  DSPUtils::FFTShift(filter, m_impulse);
  return result;
}

}  // namespace Sorrel
