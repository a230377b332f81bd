#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/OwnedCopy.h"
#include "sorrel/Spectrum.h"
#include "sorrel/VecReal32.h"

namespace Sorrel {

class UnitTestRecorder;

// Decides whether a dither signal is present in a real record (its peak
// sample magnitude at or above the threshold) and finds its frequency and
// bandwidth from the strongest line of the Blackman-Harris spectrum and the
// first bins on either side more than bandLevel dB below it. The frequency
// is mapped into the Nyquist zone: 1 -> fs - f, 2 -> fs + f, 3 -> 2 fs - f,
// any other zone leaves it as measured. Every output is written on every
// call. The first power-of-two block of the record is used (at least 4
// samples, else SORREL_INVALID_INPUT_PARAMETER). A copy keeps a spectrum of
// its own.
class ANALYSIS_API DitherSignalDetector {
 public:
  DitherSignalDetector();  // 100 Hz, zone 1, threshold 0.4, 10 dB
  DitherSignalDetector(float samplingFrequency, int nyquistZone, float detectionThreshold, float bandLevel);
  virtual ~DitherSignalDetector() = default;

  void Apply(bool& detected, float& frequency, float& bandwidth, float& peak, const VecReal32& in);

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  float m_samplingFrequency;
  float m_detectionThreshold;
  int m_nyquistZone;
  float m_bandLevel;
  VecReal32 m_block, m_magnitudes, m_spectrumValues, m_upperHalf;
  OwnedCopy<Spectrum> m_spectrum;
};

}  // namespace Sorrel
