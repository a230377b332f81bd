// A test library carrying its own copy of the framework: its operations
// under exported names, for the tests that compare with NumPy and SciPy
// through ctypes, and for the check that two libraries share no state.

#include "conditioning/conditioning.h"
#include "conditioning/fft_ipp.h"
#include "conditioning/fft_radix2.h"
#include "conditioning_state.h"
#include "conditioning/testing.h"

#include <cstring>

using namespace fsp;

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

PROBE_EXPORT int32_t probeFftIpp(int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm) {
  return fspFftIpp(n, inRe, inIm, outRe, outIm);
}
PROBE_EXPORT int32_t probeFftIppInPlace(int32_t n, double* re, double* im) { return fspFftIppInPlace(n, re, im); }
PROBE_EXPORT int32_t probeFftSlotInPlace(int32_t n, double* re, double* im) { return fspFftSlotInPlace(n, re, im); }
PROBE_EXPORT int32_t probeFftSlotCopy(int32_t n, const double* reIn, const double* imIn, double* reOut,
                                      double* imOut) {
  return fspFftSlotCopy(n, reIn, imIn, reOut, imOut);
}
PROBE_EXPORT int32_t probeFftRadix2(int32_t n, double* re, double* im) { return fspFftRadix2(n, re, im); }

PROBE_EXPORT int32_t probeStoreSamplingInterval(double seconds) { return fspStoreSamplingInterval(seconds); }
PROBE_EXPORT int32_t probeStoreSymbolRate(double rate) { return fspStoreSymbolRate(rate); }
PROBE_EXPORT int32_t probeBuildFlatnessTable(const double* amplitudeDb, const double* phaseDeg, int32_t n) {
  return fspBuildFlatnessTable(amplitudeDb, phaseDeg, n);
}
PROBE_EXPORT int32_t probeSelectFilter(const char* name, double parameter) { return fspSelectFilter(name, parameter); }
PROBE_EXPORT int32_t probeUpdateFilter(const char* name, double parameter) { return fspUpdateFilter(name, parameter); }
PROBE_EXPORT int32_t probeOverlapProcessCore(const double* inI, const double* inQ, int32_t flags, int32_t phases,
                                             int32_t n, double* outI, double* outQ) {
  return fspOverlapProcessCore(inI, inQ, flags, phases, n, outI, outQ);
}

// What the state holds: the two rates, the correction table (and whether it
// applies) and the filter response (and whether a shape is selected).
PROBE_EXPORT double probeSamplingInterval() { return fspConditioningState().samplingInterval; }
PROBE_EXPORT double probeSymbolPeriod() { return fspConditioningState().symbolPeriod; }
PROBE_EXPORT int32_t probeCorrection(double* re, double* im) {
  const FspConditioningState& state = fspConditioningState();
  std::memcpy(re, state.correctionRe, sizeof state.correctionRe);
  std::memcpy(im, state.correctionIm, sizeof state.correctionIm);
  return state.correctionValid;
}
PROBE_EXPORT int32_t probeFilter(double* re, double* im) {
  const FspFilterState& filter = fspConditioningState().filter;
  std::memcpy(re, filter.responseRe, sizeof filter.responseRe);
  std::memcpy(im, filter.responseIm, sizeof filter.responseIm);
  return filter.shape != nullptr ? 1 : 0;
}
