// Probe entries of a filter-layer copy: rates, the reference filter and its
// samples per symbol, and reference waveforms from symbols.

#include <cstdint>

#include "conditioning/filter_layer.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

PROBE_EXPORT int32_t probeSetRates(double samplingInterval, double symbolRate) {
  if (fsp::fspStoreSamplingInterval(samplingInterval) != 0) return -1;
  return fsp::fspStoreSymbolRate(symbolRate);
}

// The reference filter by name: 0 or -1; its samples per symbol out.
PROBE_EXPORT int32_t probeSelectReferenceFilter(const char* name, double parameter, double* samplesPerSymbol) {
  const int32_t result = fsp::fspSelectReferenceFilter(name, parameter);
  *samplesPerSymbol = fsp::fspReferenceFilterRecord().samplesPerSymbol;
  return result;
}

