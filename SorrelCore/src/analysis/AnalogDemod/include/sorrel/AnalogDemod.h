#pragma once

#include "sorrel/AnalogSignal.h"
#include "sorrel/CompositeSignal.h"

namespace Sorrel {

class UnitTestRecorder;

// The analog demodulation measurement: one AM or FM demodulator child, kept
// in the first slot of children (childCount is not used), driven with the
// object's sampling interval and I/Q swap. The results are the child's.
class ANALYSIS_API AnalogDemod : public Burst, public SignalAnalyzer {
 public:
  AnalogDemod();
  AnalogDemod(const AnalogDemod& other) = default;
  AnalogDemod& operator=(const AnalogDemod& other) = default;
  ~AnalogDemod() override;

  // Replaces the child by a new demodulator of the type (2 AM, 3 FM) that
  // takes over the I/Q swap; any other type leaves no child.
  void SetModulationType(SignalTypeTag type) override;
  // Both sampling intervals (Signal's and SignalAnalyzer's).
  void SetSamplingInterval(double seconds) override;
  // Stored and handed to the child and to every later child: a swapped
  // input reverses the sign of the FM results.
  void SetIQSwap(bool swap) override;
  void SetMeasurementFilter(FIRFilterTypeTag type, float parameter) override;  // to the child
  // Gives the child the sampling interval and analyses iq; nothing without
  // a child.
  void AnalyzeIQData(VecCplx32 const& iq) override;
  Signal* Clone() const override;

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
