// A test library over the shared I/Q routines: each under an exported name,
// for the tests that compare them with NumPy and SciPy through ctypes.

#include <cstdint>
#include <vector>

#include "fsp/iq_routines.h"

// C linkage keeps the plain function name for ctypes to look up, and default visibility exports it
// even when the library is built with hidden symbols.
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

PROBE_EXPORT double probeScaleReferenceToRms(const double* mI, const double* mQ, const double* rI, const double* rQ,
                                             double level, int32_t n, double* outI, double* outQ) {
  return fsp::scaleReferenceToRms(mI, mQ, rI, rQ, level, n, outI, outQ);
}
// Overwrites y, so a test needing the original values must keep a copy. A factor of 0 asks for the
// computed one.
PROBE_EXPORT double probeScaleToMatchEnergy(const double* x, double* y, double factor, int32_t n) {
  return fsp::scaleToMatchEnergy(x, y, factor, n);
}
PROBE_EXPORT void probeMeanOffsetIQ(const double* mI, const double* mQ, const double* rI, const double* rQ,
                                    int32_t n, double* offsetI, double* offsetQ) {
  fsp::meanOffsetIQ(mI, mQ, rI, rQ, n, offsetI, offsetQ);
}
PROBE_EXPORT void probeDerotateIQ(const double* i, const double* q, double start, double step, int32_t n,
                                  double* outI, double* outQ) {
  fsp::derotateIQ(i, q, start, step, n, outI, outQ);
}
PROBE_EXPORT void probeRotateIQ(const double* i, const double* q, double start, double step, int32_t n,
                                double* outI, double* outQ) {
  fsp::rotateIQ(i, q, start, step, n, outI, outQ);
}
// Both arrays are changed in place; the caller's samples are lost.
PROBE_EXPORT void probeSubtractOffsetIQ(double* i, double* q, double offsetI, double offsetQ, int32_t n) {
  fsp::subtractOffsetIQ(i, q, offsetI, offsetQ, n);
}
PROBE_EXPORT void probePowerIQ(int32_t n, const double* i, const double* q, double* out) { fsp::powerIQ(n, i, q, out); }
// A null mean skips that output. With n below 1 the value behind mean stays as the caller set it.
PROBE_EXPORT void probeMagnitudeMean(int32_t n, const double* i, const double* q, double* magnitude, double* mean) {
  fsp::magnitudeMean(n, i, q, magnitude, mean);
}
PROBE_EXPORT void probeMeanValue(int32_t n, const double* x, double* mean) { fsp::meanValue(n, x, mean); }
// The status is passed through, so a test can tell the zeros written for an empty array from real
// extremes.
PROBE_EXPORT int32_t probeFindMaxMin(int32_t n, const double* x, double* maximum, double* minimum) {
  return fsp::findMaxMin(n, x, maximum, minimum);
}
PROBE_EXPORT int32_t probeFloorPowerOfTwo(int32_t v) { return fsp::floorPowerOfTwo(v); }
PROBE_EXPORT void probeClampWindow(int32_t span, int32_t first, int32_t last, int32_t minimum, int32_t shift,
                                   int32_t* length, int32_t* start, int32_t* end) {
  fsp::clampWindow(span, first, last, minimum, shift, length, start, end);
}
PROBE_EXPORT double probeSafeAtan2(double y, double x) { return fsp::safeAtan2(y, x); }
PROBE_EXPORT void probeUnwrapPhase(int32_t n, const double* i, const double* q, double* phase) {
  fsp::unwrapPhase(n, i, q, phase);
}
// capacity below 0: the library's own scratch size.
PROBE_EXPORT int32_t probeSplineSetupUniform(const double* y, int32_t n, double* m, int32_t capacity) {
  if (capacity < 0) capacity = fsp::kSplineScratchDoubles;
  // At least one element is allocated, but the capacity passed on is unchanged: with 0, a record
  // of one point is still refused with -1. The scratch is new on each call, so no result depends
  // on an earlier one.
  std::vector<double> scratch(capacity > 0 ? capacity : 1);
  return fsp::splineSetupUniform(y, n, m, scratch.data(), capacity);
}
PROBE_EXPORT int32_t probeSplineSetupUniformPair(const double* y0, const double* y1, int32_t n, double* m0, double* m1,
                                                int32_t capacity) {
  // A negative capacity is not replaced by the library's size here; it goes through as it is and
  // any n of 0 or more returns -1.
  std::vector<double> scratch(capacity > 0 ? capacity : 1);
  return fsp::splineSetupUniformPair(y0, y1, n, m0, m1, scratch.data(), capacity);
}
// m must come from a set-up over the same y. No length is passed, so the caller keeps t at 0 or
// above and below n - 1.
PROBE_EXPORT double probeSplineEvalUniform(const double* y, const double* m, double t) {
  return fsp::splineEvalUniform(y, m, t);
}
