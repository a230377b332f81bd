#include "sorrel/CWSignalAmplitudeEstimator.h"

#include "KeptSpectrum.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

float CWSignalAmplitudeEstimator::PeakInWindow(const VecReal32& bins, int offset, int size, float startFraction,
                                               float widthFraction) {
  const int first = static_cast<int>(std::floor(size * static_cast<double>(startFraction)));
  const int count = static_cast<int>(std::floor(size * static_cast<double>(widthFraction)));
  if (first < 0 || count < 1 || first + count > size) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  return bins.Max(offset + first, count);
}

template <typename V>
int CWSignalAmplitudeEstimator::ComputeSpectrum(V& block, const V& in) {
  const int d = PowerOfTwoBlock(in.GetSize());
  if (d < 2) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  block.Resize(d);
  for (int i = 0; i < d; ++i) block[i] = in[i];
  Spectrum& spectrum = KeepSpectrum(m_spectrum, d, WINDOW_FLAT_TOP);
  spectrum.SetUnit(POWER_UNIT_LINEAR);
  spectrum.Apply(m_spectrumValues, block);
  return d;
}

void CWSignalAmplitudeEstimator::Apply(float& amplitude, const VecCplx32& in, float startFraction,
                                       float widthFraction) {
  const int d = ComputeSpectrum(m_block, in);
  amplitude = PeakInWindow(m_spectrumValues, 0, d, startFraction, widthFraction);
}

void CWSignalAmplitudeEstimator::Apply(float& amplitude, const VecReal32& in, float startFraction,
                                       float widthFraction) {
  const int d = ComputeSpectrum(m_realBlock, in);
  // The upper half: the d / 2 bins from DC up.
  amplitude = 2 * PeakInWindow(m_spectrumValues, d / 2, d / 2, startFraction, widthFraction);
}

bool CWSignalAmplitudeEstimator::UnitTest(UnitTestRecorder& recorder) {
  VecCplx32 tone(4096);
  VecReal32 real(4096);
  for (int k = 0; k < 4096; ++k) {
    tone[k] = {static_cast<float>(10 * std::cos(5.969026 * k)), static_cast<float>(10 * std::sin(5.969026 * k))};
    real[k] = static_cast<float>(10 * std::sin(1.6022123 * k));
  }
  CWSignalAmplitudeEstimator estimator;
  float complexAmplitude = 0, realAmplitude = 0;
  estimator.Apply(complexAmplitude, tone, 0.1f, 0.8f);
  estimator.Apply(realAmplitude, real, 0.2f, 0.8f);
  const bool okComplex = std::fabs(complexAmplitude - 10) < 0.005f;
  const bool okReal = std::fabs(realAmplitude - 10) < 0.005f;
  recorder.AddTestRecord("CWSignalAmplitudeEstimator", "Apply(complex)", okComplex);
  recorder.AddTestRecord("CWSignalAmplitudeEstimator", "Apply(real)", okReal);
  return okComplex && okReal;
}

}  // namespace Sorrel
