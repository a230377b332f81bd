// Probe entries for the reference waveforms of a filter-layer copy, built
// into every probe library that carries a copy.

#include <cstdint>

#include "conditioning/filter_layer.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

PROBE_EXPORT int32_t probeSymbolsToWaveform(const double* symbolI, const double* symbolQ, double start,
                                            int32_t phases, int32_t count, double* outI, double* outQ, int32_t m) {
  return fsp::fspSymbolsToWaveform(symbolI, symbolQ, start, phases, count, outI, outQ, m);
}

PROBE_EXPORT int32_t probeShapeSymbols(const double* symbolI, const double* symbolQ, int32_t phases, int32_t n,
                                       double* outI, double* outQ) {
  return fsp::fspShapeSymbols(symbolI, symbolQ, phases, n, outI, outQ);
}
