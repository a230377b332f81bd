#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/FIRBaseFilter.h"
#include "sorrel/VecCplx32.h"

namespace Sorrel {

// Kinds of analysed signals; 2 and 3 have classes of their own (AMSignal,
// FMSignal), the other values name a kind without one.
enum SignalTypeTag : int {
  SIGNAL_TYPE_NONE = 0,
  SIGNAL_TYPE_AM = 2,
  SIGNAL_TYPE_FM = 3,
};

// Base of every analysed signal: the settings all signals share and the
// threshold burst search. Setters only store; nothing is recomputed before
// FindBurst or AnalyzeIQData runs.
class ANALYSIS_API Signal {
 public:
  Signal();
  Signal(const Signal& other) = default;
  Signal& operator=(const Signal& other) = default;
  virtual ~Signal();

  virtual void SetSamplingInterval(double seconds);
  virtual void SetIQSwap(bool swap);
  virtual void SetFrequencyError(float error);
  // windowStart = start, windowEnd = start + length - 1.
  virtual void SetAnalysisWindow(int start, int length);
  virtual void SetMeasurementFilter(FIRFilterTypeTag type, float parameter) = 0;
  virtual void SetNoisePowerDensity(float density);
  virtual void AnalyzeIQData(VecCplx32 const& iq);
  // Searches |iq| from start to stop (0 or beyond the end: the last sample)
  // for the next complete burst: one that rises above the threshold after a
  // quiet part and is followed by a dip longer than the dip time. Sets
  // burstStart and burstEnd (inclusive) and returns true when found. A burst
  // already on at start is passed over. A negative start or an empty input
  // gives false with burstStart = burstEnd = start. Without a positive
  // sampling interval it throws SorrelException 8005.
  virtual bool FindBurst(VecCplx32 const& iq, int start, int stop);

  // A new object of the same class with copies of everything this one holds
  // (copies of composites own copies of their children).
  virtual Signal* Clone() const = 0;

  // threshold = 10^(dBc / 20), an amplitude ratio to the peak magnitude.
  void SetThresholdIndBc(float dBc);
  // hysteresis = percent / 100: the search's upper level is (1 + h) and its
  // lower level (1 - h) times the threshold level. A percentage outside
  // 0 .. 100 throws SorrelException 8005 and keeps the old value.
  void SetHysteresysInPercent(float percent);
  void SetDipTime(float seconds);
  void SetMinBurstTime(float seconds);

  SignalTypeTag signalType;
  bool iqSwap;
  int burstStart;
  int burstEnd;
  double samplingInterval;
  int windowStart;
  int windowEnd;
  float frequencyError;
  float threshold;
  float hysteresis;
  float dipTime;
  float minBurstTime;  // stored only
};

// A leaf signal with a measurement filter setting.
class ANALYSIS_API PrimitiveSignal : public Signal {
 public:
  PrimitiveSignal();
  PrimitiveSignal(const PrimitiveSignal& other) = default;
  PrimitiveSignal& operator=(const PrimitiveSignal& other) = default;
  ~PrimitiveSignal() override;

  void SetMeasurementFilter(FIRFilterTypeTag type, float parameter) override;
  Signal* Clone() const override;

  FIRFilterTypeTag filterType;
  float filterParameter;
};

}  // namespace Sorrel
