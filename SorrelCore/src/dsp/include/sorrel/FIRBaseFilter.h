#pragma once

#include "sorrel/FIRFilter.h"

namespace Sorrel {

// Tags of the designed filters; the values cross the library boundary.
enum FIRFilterTypeTag {
  FILTER_NONE = 0,
  ROOT_NYQUIST = 1,
  NYQUIST = 2,
  GAUSSIAN = 3,
  RECTANGULAR = 4,
  EDGE = 5,
  IS95TX_MEA = 6,
  IS95TXEQ_MEA = 7,
  IS95_REF = 8,
  LOW_PASS = 9,
  HIGH_PASS = 10,
  BAND_PASS = 11,
};

// Base of the designed filters: each owns an engine and the taps of its last
// design. Copies get an engine of their own. Calling order: optionally
// GetRecommendedTapSize, then SetParameters, then any number of Apply calls
// (before the first design Apply filters with empty taps: zeros).
class SORREL_API FIRBaseFilter {
 public:
  virtual ~FIRBaseFilter() = default;

  // The tap count the design recommends for these settings.
  virtual int GetRecommendedTapSize(float samplingFrequency, float symbolRate, float parameter) = 0;
  // Designs the taps; sets the tap count, the taps and the delay.
  virtual void SetParameters(float samplingFrequency, float symbolRate, float parameter, int numberOfTaps) = 0;

  // The engine with the filter's own taps (in-place rule of FIRFilter).
  void Apply(VecReal32& out, const VecReal32& in, bool align);
  void Apply(VecCplx32& out, const VecCplx32& in, bool align);

  FIRFilterTypeTag GetType() const { return m_type; }
  int GetNofTaps() const { return m_nofTaps; }
  void GetTaps(VecReal32& out) const;
  float GetDelay() const { return m_delay; }  // group delay in samples

 protected:
  explicit FIRBaseFilter(FIRFilterTypeTag type) : m_type(type) {}
  FIRBaseFilter(const FIRBaseFilter&) = default;
  FIRBaseFilter& operator=(const FIRBaseFilter&) = default;

  // Takes over a design: taps, their count and the delay (n - 1) / 2.
  void SetTaps(const VecReal32& taps);

  FIRFilter m_engine;
  FIRFilterTypeTag m_type;
  int m_nofTaps = 0;
  VecReal32 m_taps;
  float m_delay = 0.0f;
};

}  // namespace Sorrel
