#pragma once

#include "sorrel/FIRBaseFilter.h"

namespace Sorrel {

class UnitTestRecorder;

// The IS-95 measurement and reference filters: taps from stored tables chosen
// by the oversampling ratio (samples per chip), 2, 4, 8 or 16. Any other
// ratio leaves the filter as it was, and 0 taps are recommended for it. The
// delay of each table is (taps - 1) / 2, the tap its pulse is centred on.
class SORREL_API IS95TableFilter : public FIRBaseFilter {
 public:
  // The tap count of the table for round(fs / Rs); the third float is ignored.
  int GetRecommendedTapSize(float samplingFrequency, float symbolRate, float unused) override;
  // SetParameters(round(fs / Rs)); the rounding adds 0.5 and truncates. The
  // third float and the tap count are ignored.
  void SetParameters(float samplingFrequency, float symbolRate, float unused, int numberOfTaps) override;
  void SetParameters(int oversamplingRatio);
  int GetOversamplingRatio() const { return m_oversamplingRatio; }

  // One ratio's table: count values, every stride-th of values, times scale.
  struct Table {
    const float* values = nullptr;
    int stride = 1;
    int count = 0;  // 0: no table for the ratio
    float scale = 1.0f;
  };

 protected:
  explicit IS95TableFilter(FIRFilterTypeTag type) : FIRBaseFilter(type) {}
  virtual Table TableFor(int oversamplingRatio) const = 0;

 private:
  int m_oversamplingRatio = 0;
};

// The complementary (measurement) filter for a transmitter with the IS-95
// baseband filter; 81, 161, 321 or 643 taps.
class SORREL_API IS95TXMeasurementFilter : public IS95TableFilter {
 public:
  IS95TXMeasurementFilter() : IS95TableFilter(IS95TX_MEA) {}
  static bool UnitTest(UnitTestRecorder& recorder);

 protected:
  Table TableFor(int oversamplingRatio) const override;
};

// The measurement filter for a base station that adds the transmit phase
// equaliser: it also undoes the equaliser, so its taps are not symmetric.
class SORREL_API IS95TXEQMeasurementFilter : public IS95TableFilter {
 public:
  IS95TXEQMeasurementFilter() : IS95TableFilter(IS95TXEQ_MEA) {}
  static bool UnitTest(UnitTestRecorder& recorder);

 protected:
  Table TableFor(int oversamplingRatio) const override;
};

// The ideal chip pulse the measurement compares with: the baseband filter
// followed by the measurement filter, a chip-rate Nyquist pulse; 103, 207,
// 415 or 829 taps.
class SORREL_API IS95ReferenceFilter : public IS95TableFilter {
 public:
  IS95ReferenceFilter() : IS95TableFilter(IS95_REF) {}
  static bool UnitTest(UnitTestRecorder& recorder);

 protected:
  Table TableFor(int oversamplingRatio) const override;
};

}  // namespace Sorrel
