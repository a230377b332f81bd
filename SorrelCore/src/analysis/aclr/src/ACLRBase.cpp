#include "sorrel/ACLRBase.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/MathUtils.h"
#include "sorrel/WindowFactory.h"

namespace Sorrel {

ACLRBase::ACLRBase()
    : nofTracePoints(0), spectrumLength(0), acquisitionLength(0), nofAverages(0), nofNoiseBlocks(0), impedance(0) {}

ACLRBase::~ACLRBase() = default;

Window* ACLRBase::GenWindow(float& rbwOut, float& windowFactor, float samplingInterval, float rbw) {
  WindowFactory factory;
  Window* window = factory.MakeWindow(WINDOW_KAISER);
  const float bandwidthFactor = window->GetEffectiveRBWScaling();
  // Rounds half up: a length of exactly k + 0.5 becomes k + 1.
  const int n = static_cast<int>(bandwidthFactor / rbw / samplingInterval + 0.5);
  window->SetParameters(n);
  rbwOut = rbw;
  VecReal32 w;
  window->GetCoefficients(w);
  double s1 = 0, s2 = 0;
  for (int i = 0; i < w.GetSize(); ++i) {
    s1 += w[i];
    s2 += static_cast<double>(w[i]) * w[i];
  }
  windowFactor = static_cast<float>(s2 / (n * s1 * s1));
  return window;
}

float ACLRBase::ComputeBandLimitedPower(const VecCplx32& block, float samplingRate, float bandwidth, float impedance,
                                        ChirpZ* czt) {
  return ComputeBandLimitedPower(m_bandPower, block, samplingRate, bandwidth, impedance, czt);
}

float ACLRBase::ComputeBandLimitedPower(VecReal32& binPower, const VecCplx32& block, float samplingRate,
                                        float bandwidth, float impedance, ChirpZ* czt) {
  czt->Apply(m_bandSpectrum, block);
  DSPUtils::MagSqr(binPower, m_bandSpectrum);
  binPower.Div(static_cast<float>(block.GetSize()));
  const int m = binPower.GetSize();
  double sum = 0;
  for (int k = 0; k < m; ++k) sum += (k == 0 || k == m - 1) ? 0.5 * binPower[k] : binPower[k];
  return static_cast<float>(bandwidth / ((m - 1) * static_cast<double>(samplingRate)) * sum / (2.0 * impedance));
}

void ACLRBase::ComputeSingleSpectrumTrace(VecReal32& trace, const VecCplx32& block) {
  MathUtils::Copy(m_traceBlock, spectrumLength, block, 0);
  trace.Create(nofTracePoints);
  trace.SetZero();
  if (nofTracePoints > 1) {
    spectrum.Apply1(m_stepPowers, m_traceBlock, 0);
    spectrum.Apply2(trace, m_stepPowers, 0, DETECTOR_MAXIMUM);
  } else {
    // One point: the middle of a three-point trace over the same span.
    m_threePoints.Create(3);
    m_threePoints.SetZero();
    spectrum.Apply(m_threePoints, m_traceBlock, 0);
    DSPUtils::Downsample(trace, m_threePoints, 2, 1);
  }
  trace.Div(2.0f * impedance);
}

}  // namespace Sorrel
