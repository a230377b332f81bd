// A test library carrying its own copy of the family-A framework: its
// operations under exported names, for the tests that compare with NumPy
// through ctypes. Built twice, with and without the short-record failure.

#include <cstring>

#include "conditioning/family_a.h"
#include "conditioning/fft_radix2.h"
#include "conditioning/testing.h"

using namespace fsp;

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A shape table of the test's own: the raised cosine under its family-B
// function and a shape refusing negative parameters.
void Constant(double, double parameter, double* re, double* im) {
  *re = parameter;
  *im = 0.0;
}
bool NotNegative(double parameter) { return parameter >= 0; }

const FspFilterShapeEntry kShapes[] = {
    {"nyquist", fspShapeNyquist, fspParameterIsNumber},
    {"constant", Constant, NotNegative},
    {"rect", fspShapeRect, fspParameterIsNumber},
    {"RCwin", fspShapeRCWindow, fspParameterIsPositive},
    {nullptr, nullptr, nullptr},
};

}  // namespace

PROBE_EXPORT int32_t probeFilterBlocks(double* re, double* im, int32_t flags, int32_t phases, int32_t n,
                                       double* outRe, double* outIm) {
  return fspFilterBlocks(re, im, flags, phases, n, outRe, outIm);
}
PROBE_EXPORT void probeMultiplyTable(const double* re, const double* im, int32_t n, double* outRe, double* outIm,
                                     const double* tableRe, const double* tableIm) {
  fspMultiplyTable(re, im, n, outRe, outIm, tableRe, tableIm);
}
PROBE_EXPORT int32_t probeBuildCorrectionTable(const double* gainDb, const double* phaseDeg, int32_t n) {
  return fspBuildCorrectionTable(gainDb, phaseDeg, n);
}
PROBE_EXPORT int32_t probeBuildFilterTable(const char* name, double parameter, double samplingInterval,
                                           double symbolPeriod) {
  return fspBuildFilterTable(fspFindShape(kShapes, name), parameter, samplingInterval, symbolPeriod);
}
PROBE_EXPORT void probeDisableFilter() { fspDisableFilter(); }
PROBE_EXPORT int32_t probeInstallFilterTable(const double* re, const double* im, int32_t n) {
  return fspInstallFilterTable(re, im, n);
}
PROBE_EXPORT int32_t probeGridSize() { return fspGridSize(); }
PROBE_EXPORT int32_t probeCorrection(double* re, double* im) { return fspCopyCorrectionTable(re, im); }
PROBE_EXPORT int32_t probeFilter(double* re, double* im) { return fspCopyFilterTable(re, im); }
PROBE_EXPORT int32_t probeFftBlocked(int32_t n, double* re, double* im) { return fspFftBlocked(n, re, im); }
PROBE_EXPORT int32_t probeFftRadix2(int32_t n, double* re, double* im) { return fspFftRadix2(n, re, im); }
PROBE_EXPORT void probeBitRevBlocks(int32_t m, int32_t b, double* re, double* im) { fspBitRevBlocks(m, b, re, im); }
