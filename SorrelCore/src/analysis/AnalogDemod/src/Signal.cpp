#include "sorrel/Signal.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/SorrelException.h"

#include <cmath>

namespace Sorrel {

Signal::Signal()
    : signalType(SIGNAL_TYPE_NONE),
      iqSwap(false),
      burstStart(0),
      burstEnd(0),
      samplingInterval(0),
      windowStart(0),
      windowEnd(0),
      frequencyError(0),
      threshold(0.5f),
      hysteresis(0),
      dipTime(0),
      minBurstTime(0) {}

Signal::~Signal() = default;

void Signal::SetSamplingInterval(double seconds) { samplingInterval = seconds; }
void Signal::SetIQSwap(bool swap) { iqSwap = swap; }
void Signal::SetFrequencyError(float error) { frequencyError = error; }

void Signal::SetAnalysisWindow(int start, int length) {
  windowStart = start;
  windowEnd = start + length - 1;
}

void Signal::SetNoisePowerDensity(float) {}
void Signal::AnalyzeIQData(VecCplx32 const&) {}

void Signal::SetThresholdIndBc(float dBc) { threshold = static_cast<float>(std::pow(10.0, dBc * 0.05)); }
void Signal::SetHysteresysInPercent(float percent) {
  // Outside 0 .. 100 % the lower level would lie above the threshold level
  // and the search could stall.
  if (!(percent >= 0.0f && percent <= 100.0f)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  hysteresis = percent / 100.0f;
}
void Signal::SetDipTime(float seconds) { dipTime = seconds; }
void Signal::SetMinBurstTime(float seconds) { minBurstTime = seconds; }

bool Signal::FindBurst(VecCplx32 const& iq, int start, int stop) {
  burstStart = burstEnd = start;
  // The dip time is counted in sampling intervals.
  if (!(samplingInterval > 0)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const int n = iq.GetSize();
  if (n == 0 || start < 0) return false;

  VecReal32 m;
  DSPUtils::Mag(m, iq);
  const float level = m.Max() * threshold;
  const float upper = (1.0f + hysteresis) * level;
  const float lower = (1.0f - hysteresis) * level;
  if (stop == 0 || stop >= n) stop = n - 1;

  int i = start;
  while (i <= stop && m[i] >= upper) ++i;  // a burst already on at the start
  while (i <= stop && m[i] <= level) ++i;  // quiet until the next rising edge
  burstStart = i;
  if (i >= stop) return false;

  const double minGap = dipTime / samplingInterval;
  for (;;) {
    while (i <= stop && m[i] >= lower) ++i;
    burstEnd = i - 1;
    while (i <= stop && m[i] <= level) ++i;  // the dip
    if (static_cast<double>(i - burstEnd) > minGap) return true;
    if (i >= stop) return false;
  }
}

PrimitiveSignal::PrimitiveSignal() : filterType(FILTER_NONE), filterParameter(0) {}
PrimitiveSignal::~PrimitiveSignal() = default;

void PrimitiveSignal::SetMeasurementFilter(FIRFilterTypeTag type, float parameter) {
  filterType = type;
  filterParameter = parameter;
}

Signal* PrimitiveSignal::Clone() const { return new PrimitiveSignal(*this); }

}  // namespace Sorrel
