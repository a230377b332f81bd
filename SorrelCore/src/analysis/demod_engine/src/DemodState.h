#pragma once

#include "ModulationTable.h"

namespace Sorrel {

// Largest number of input samples (and of symbols) one analysis accepts.
inline constexpr int kDemodInputLimit = 81920;
// Internal samples per symbol of the working signal.
inline constexpr int kDemodWorkingResolution = 16;
inline constexpr int kDemodUpsampledCapacity = kDemodInputLimit * kDemodWorkingResolution;

// The rate and window as the owner set them. An analysis scales the state's
// copy of them to the working rate; these stay as set for the next one.
struct DemodSettings {
  double samplingInterval = 0.0;
  int windowStart = 0;
  int windowEnd = 0;  // exclusive
};

// The parameters and results the demodulation engine hands to every stage.
struct DemodState {
  const ModulationTableRow* modulation = nullptr;
  double samplingInterval = 0.0;  // seconds per sample of the current signal
  double symbolPeriod = 0.0;      // seconds per symbol
  double samplesPerSymbol = 0.0;
  double peakAmplitude = 0.0;
  int upsampleFactor = 0;
  int sampleCount = 0;
  int windowStart = 0;
  int windowEnd = 0;  // exclusive
  int burstStart = 0;
  int burstEnd = 0;
  int rangeStart = 0;
  int rangeEnd = 0;
  int flags = 0;
  int symbolCount = 0;  // -1 before the timing stage of an analysis
  double timing = 0.0;     // first symbol instant, samples of the current signal
  double frequency = 0.0;  // carrier offset, radians per symbol
  double phase = 0.0;
  double amplitude = 0.0;
  double deviation = 0.0;
  double levelSpan = 0.0;
  double originI = 0.0;
  double originQ = 0.0;
  double measuredI[kDemodInputLimit] = {};
  double measuredQ[kDemodInputLimit] = {};
  double referenceI[kDemodInputLimit] = {};
  double referenceQ[kDemodInputLimit] = {};
};

}  // namespace Sorrel
