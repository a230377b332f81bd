#include "sorrel/DitherSignalDetector.h"

#include "KeptSpectrum.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

DitherSignalDetector::DitherSignalDetector() : DitherSignalDetector(100.0f, 1, 0.4f, 10.0f) {}

DitherSignalDetector::DitherSignalDetector(float samplingFrequency, int nyquistZone, float detectionThreshold,
                                           float bandLevel)
    : m_samplingFrequency(samplingFrequency),
      m_detectionThreshold(detectionThreshold),
      m_nyquistZone(nyquistZone),
      m_bandLevel(bandLevel) {}

void DitherSignalDetector::Apply(bool& detected, float& frequency, float& bandwidth, float& peak,
                                 const VecReal32& in) {
  const int d = PowerOfTwoBlock(in.GetSize());
  if (d < 4) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  m_block.Resize(d);
  m_magnitudes.Resize(d);
  double sum = 0;
  for (int i = 0; i < d; ++i) {
    m_block[i] = in[i];
    m_magnitudes[i] = std::fabs(in[i]);
    sum += in[i];
  }
  peak = m_magnitudes.Max();
  m_block.Sub(static_cast<float>(sum / d));
  detected = peak >= m_detectionThreshold;

  Spectrum& spectrum = KeepSpectrum(m_spectrum, d, WINDOW_BLACKMAN_HARRIS);
  spectrum.Apply(m_spectrumValues, m_block);
  const int half = d / 2;
  m_upperHalf.Resize(half);
  for (int i = 0; i < half; ++i) m_upperHalf[i] = m_spectrumValues[half + i];

  float top = 0;
  int k = 0;
  m_upperHalf.Max(top, k);
  const float floor = top - m_bandLevel;
  int j = k - 1;
  while (j >= 0 && m_upperHalf[j] >= floor) --j;
  int i = k + 1;
  while (i < half && m_upperHalf[i] >= floor) ++i;

  const float binWidth = m_samplingFrequency / static_cast<float>(d);
  frequency = static_cast<float>(j + i) * binWidth / 2;
  bandwidth = static_cast<float>(i - j) * binWidth;
  switch (m_nyquistZone) {
    case 1: frequency = m_samplingFrequency - frequency; break;
    case 2: frequency = m_samplingFrequency + frequency; break;
    case 3: frequency = 2 * m_samplingFrequency - frequency; break;
    default: break;
  }
}

bool DitherSignalDetector::UnitTest(UnitTestRecorder& recorder) {
  VecReal32 in(4096);
  for (int k = 0; k < 4096; ++k) in[k] = static_cast<float>(0.5 * std::sin(5.969026 * k));
  DitherSignalDetector detector;
  bool detected = false;
  float frequency = 0, bandwidth = 0, peak = 0;
  detector.Apply(detected, frequency, bandwidth, peak, in);
  const bool ok = detected && std::fabs(frequency - 95) <= bandwidth;
  recorder.AddTestRecord("DitherSignalDetector", "Apply", ok);
  return ok;
}

}  // namespace Sorrel
