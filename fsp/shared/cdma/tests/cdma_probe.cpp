// A test library carrying its own copy of the CDMA conditioning layer with
// the 1xEV-DO shape rows (evdo_rows.cpp), its operations under exported
// names for the tests that compare with NumPy through ctypes.

#include "fsp/shared/cdma/conditioning.h"
#include "fsp/shared/cdma/spreading_codes.h"
#include "fsp/shared/cdma/testing.h"
#include "conditioning/testing.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace fsp::cdma;

PROBE_EXPORT int32_t probeSetSamplingInterval(double interval) { return SetSamplingInterval(interval); }
PROBE_EXPORT int32_t probeSetSymbolRate(double rate) { return SetSymbolRate(rate); }
PROBE_EXPORT int32_t probeSetCorrectionTable(const double* gainDb, const double* phaseDeg, int32_t n) {
  return fspBuildCorrectionTable(gainDb, phaseDeg, n);
}
PROBE_EXPORT int32_t probeSetMeasurementFilter(const char* name, double parameter) {
  return SetMeasurementFilter(name, parameter);
}
PROBE_EXPORT int32_t probeSwitchMeasurementFilter(const char* name, double parameter) {
  return SwitchMeasurementFilter(name, parameter);
}
PROBE_EXPORT int32_t probeRestoreMeasurementFilter() { return RestoreMeasurementFilter(); }
PROBE_EXPORT int32_t probeBuildFilterTable(const char* name, double parameter, int32_t slot) {
  return fspBuildFilterTable(name, parameter, slot);
}
PROBE_EXPORT int32_t probeFilterBlocks(double* re, double* im, int32_t flags, int32_t phases, int32_t n,
                                       double* outRe, double* outIm) {
  return fspFilterBlocks(re, im, flags, phases, n, outRe, outIm);
}
PROBE_EXPORT int32_t probeInterpolateIQ(const double* bufRe, const double* bufIm, double x0, int32_t phases,
                                        double step, int32_t count, double* outRe, double* outIm) {
  return interpolateIQ(bufRe, bufIm, x0, phases, step, count, outRe, outIm);
}
PROBE_EXPORT void probeMultiplyTableMode(double* re, double* im, const double* tableRe, const double* tableIm,
                                         int32_t n, int32_t mode) {
  fspMultiplyTableMode(re, im, tableRe, tableIm, n, mode);
}
PROBE_EXPORT double probeDelayCorrection() { return DelayCorrectionNs(); }
PROBE_EXPORT int32_t probeSlot(int32_t slot, double* re, double* im) { return CopySlotResponse(slot, re, im); }
PROBE_EXPORT int32_t probeGridSize() { return GridSize(); }
PROBE_EXPORT int64_t probeResponseFills() { return ResponseFills(); }
PROBE_EXPORT int32_t probeCorrection(double* re, double* im) { return fsp::fspCopyCorrectionTable(re, im); }
PROBE_EXPORT int32_t probeFilterProduct(double* re, double* im) { return fsp::fspCopyFilterTable(re, im); }

PROBE_EXPORT int32_t probeWalshTransform(double* re, double* im, int32_t blockLength, int32_t count,
                                         int32_t stages) {
  return WalshTransform(re, im, blockLength, count, stages);
}
