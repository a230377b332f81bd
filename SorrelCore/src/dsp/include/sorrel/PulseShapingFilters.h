#pragma once

#include "sorrel/FIRBaseFilter.h"

namespace Sorrel {

class UnitTestRecorder;

// Pulse-shaping filters: the pulse sampled at t_k = (k - (n - 1) / 2) / fs,
// k = 0 .. n - 1, scaled for a DC gain (sum of the taps) of about 1. The
// recommended tap count is odd() of a truncated quotient (odd sets the
// lowest bit). The caller passes n >= 1 and positive rates.

// Recommends odd(trunc(8.75 fs / (Rs rollOff))).
class SORREL_API RootRaisedCosineFilter : public FIRBaseFilter {
 public:
  RootRaisedCosineFilter() : FIRBaseFilter(ROOT_NYQUIST) {}
  int GetRecommendedTapSize(float samplingFrequency, float symbolRate, float rollOff) override;
  void SetParameters(float samplingFrequency, float symbolRate, float rollOff, int numberOfTaps) override;
  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  float m_samplingFrequency = 0, m_symbolRate = 0, m_rollOff = 0;
};

// Recommends odd(trunc(4.375 fs / (Rs rollOff))).
class SORREL_API RaisedCosineFilter : public FIRBaseFilter {
 public:
  RaisedCosineFilter() : FIRBaseFilter(NYQUIST) {}
  int GetRecommendedTapSize(float samplingFrequency, float symbolRate, float rollOff) override;
  void SetParameters(float samplingFrequency, float symbolRate, float rollOff, int numberOfTaps) override;
  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  float m_samplingFrequency = 0, m_symbolRate = 0, m_rollOff = 0;
};

// Gaussian pulse of 3-dB bandwidth bt * Rs; recommends odd(trunc(10 fs /
// (Rs bt))).
class SORREL_API GaussianFilter : public FIRBaseFilter {
 public:
  GaussianFilter() : FIRBaseFilter(GAUSSIAN) {}
  int GetRecommendedTapSize(float samplingFrequency, float symbolRate, float bt) override;
  void SetParameters(float samplingFrequency, float symbolRate, float bt, int numberOfTaps) override;
  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  float m_samplingFrequency = 0, m_symbolRate = 0, m_bt = 0;
};

// Ideal low pass passing frequencies below bandwidth / 2 (a sinc pulse);
// recommends odd(trunc(10 fs / bandwidth)). The four-argument forms ignore
// their third float.
class SORREL_API RectangularFilter : public FIRBaseFilter {
 public:
  RectangularFilter() : FIRBaseFilter(RECTANGULAR) {}
  int GetRecommendedTapSize(float samplingFrequency, float bandwidth, float unused) override;
  void SetParameters(float samplingFrequency, float bandwidth, float unused, int numberOfTaps) override;
  void SetParameters(float samplingFrequency, float bandwidth, int numberOfTaps);
  float GetSamplingRate() const { return m_samplingFrequency; }
  float GetCutoffFrequency() const { return m_bandwidth; }  // the bandwidth
  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  float m_samplingFrequency = 0, m_bandwidth = 0;
};

}  // namespace Sorrel
