#pragma once

#include "sorrel/FIRBaseFilter.h"

namespace Sorrel {

class UnitTestRecorder;

// Window-method filters over DSPUtils LowPass, HighPass and BandPass, with
// frequencies in the units of the sampling frequency. They recommend 0 taps:
// callers always choose the tap count. A design the window method cannot
// make (fewer than 5 taps, an edge outside (0, fs / 2), a band with low >=
// high) throws SorrelException 8005 and leaves the filter unchanged.

// The four-argument form ignores its third float.
class SORREL_API LowPassFilter : public FIRBaseFilter {
 public:
  LowPassFilter() : FIRBaseFilter(LOW_PASS) {}
  int GetRecommendedTapSize(float, float, float) override { return 0; }
  void SetParameters(float samplingFrequency, float cutoffFrequency, float unused, int numberOfTaps) override;
  void SetParameters(float samplingFrequency, float cutoffFrequency, int numberOfTaps);
  float GetSamplingRate() const { return m_samplingFrequency; }
  float GetCutoffFrequency() const { return m_cutoffFrequency; }
  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  float m_samplingFrequency = 0, m_cutoffFrequency = 0;
};

// The four-argument form ignores its third float.
class SORREL_API HighPassFilter : public FIRBaseFilter {
 public:
  HighPassFilter() : FIRBaseFilter(HIGH_PASS) {}
  int GetRecommendedTapSize(float, float, float) override { return 0; }
  void SetParameters(float samplingFrequency, float cutoffFrequency, float unused, int numberOfTaps) override;
  void SetParameters(float samplingFrequency, float cutoffFrequency, int numberOfTaps);
  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  float m_samplingFrequency = 0, m_cutoffFrequency = 0;
};

class SORREL_API BandPassFilter : public FIRBaseFilter {
 public:
  BandPassFilter() : FIRBaseFilter(BAND_PASS) {}
  int GetRecommendedTapSize(float, float, float) override { return 0; }
  void SetParameters(float samplingFrequency, float lowFrequency, float highFrequency, int numberOfTaps) override;
  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  float m_samplingFrequency = 0, m_lowFrequency = 0, m_highFrequency = 0;
};

}  // namespace Sorrel
