#include "sorrel/IFNormalization.h"

namespace Sorrel {

namespace {

constexpr double kDbPerNeper = 8.685889638065037;
constexpr double kDegPerRad = 57.29577951308232;

}  // namespace

void IFNormalization::DerivePhase(VecReal64& phase, const VecReal64& freq, const VecReal64& mag,
                                  const VecReal64& refFreq) {
  const int M = m_minPhaseSize;
  const int H = M / 2;
  const double first = refFreq[0];
  const double step = (refFreq.GetLastValue() - first) / H;
  m_dpGrid.Resize(H + 1);
  for (int i = 0; i <= H; ++i) m_dpGrid[i] = first + i * step;

  // Log amplitude on the grid, mirrored into a full transform (the
  // minimum-phase step reads bins 0 .. H only).
  m_spline.Interpolate(m_dpLogMag, refFreq, mag, m_dpGrid);
  m_dpLogMag /= kDbPerNeper;
  m_dpSym.Resize(M);
  for (int i = 0; i <= H; ++i) m_dpSym[i] = m_dpLogMag[i];
  for (int i = H + 1; i < M; ++i) m_dpSym[i] = m_dpLogMag[M - 1 - i];
  m_dpCplx.Import(m_dpSym);
  m_minPhase.Apply(m_dpPhase, m_dpCplx);
  m_dpPhase.Resize(H + 1);

  const double offset = freq[0] - (m_dpGrid[0] + m_ifFreq);
  double shift = 0.0, factor = 1.0;
  if (m_span >= 110) {
    shift = offset >= 7.5 ? 7.5 : 0.0;
  } else {
    shift = offset >= 2.0 ? 2.0 : 0.0;
    factor = 0.7;
  }
  m_dpGrid += shift + m_ifFreq;
  m_spline.Interpolate(phase, m_dpGrid, m_dpPhase, freq);
  phase *= factor * kDegPerRad;
}

}  // namespace Sorrel
