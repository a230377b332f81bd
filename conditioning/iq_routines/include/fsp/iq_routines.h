#pragma once

// Stateless routines over I/Q sample arrays (pairs of double arrays of equal
// length), shared by the analysis libraries. The caller owns every array; a
// routine writes only its outputs and keeps no pointer. Angles are radians,
// phase steps radians per sample. Where an output may be an input, the
// routine says so.

#include <cstdint>

#include "conditioning/cubic_spline.h"

namespace fsp {

// RMS = sqrt(sum(measured I^2 + Q^2) / n); out = reference * (RMS / level).
// Returns the RMS; n below 1 writes nothing and returns 0. The outputs may
// be the reference arrays.
double scaleReferenceToRms(const double* measuredI, const double* measuredQ, const double* referenceI,
                           const double* referenceQ, double level, int32_t n, double* outI, double* outQ);

// Scales y in place so that its energy matches x: a factor above 0 is used as
// given (x is not read); otherwise factor = sqrt(sum x^2 / sum y^2), and 0
// (y unchanged) when y has no energy. Returns the factor applied.
double scaleToMatchEnergy(const double* x, double* y, double factor, int32_t n);

// The mean differences measured - reference of I and of Q; 0 for n below 1.
void meanOffsetIQ(const double* measuredI, const double* measuredQ, const double* referenceI,
                  const double* referenceQ, int32_t n, double* offsetI, double* offsetQ);

// out[k] = in[k] exp(-j (start + k step)), the phasor advanced by angle
// addition (sine and cosine evaluated once for the start and the step). Both
// angles exactly 0: a plain copy. The outputs may be the inputs.
void derotateIQ(const double* i, const double* q, double start, double step, int32_t n, double* outI, double* outQ);

// out[k] = in[k] exp(+j (start + k step)), the angle recomputed from k for
// every sample. The outputs may be the inputs.
void rotateIQ(const double* i, const double* q, double start, double step, int32_t n, double* outI, double* outQ);

// I[k] -= offsetI, Q[k] -= offsetQ in place.
void subtractOffsetIQ(double* i, double* q, double offsetI, double offsetQ, int32_t n);

// out[k] = I[k]^2 + Q[k]^2. out may be I or Q.
void powerIQ(int32_t n, const double* i, const double* q, double* out);

// magnitude[k] = sqrt(I[k]^2 + Q[k]^2); their mean into *mean when mean is
// not null and n is above 0. magnitude may be I or Q.
void magnitudeMean(int32_t n, const double* i, const double* q, double* magnitude, double* mean);

// The mean of x into *mean when mean is not null and n is above 0.
void meanValue(int32_t n, const double* x, double* mean);

// The largest and smallest element of x: 0; n below 1 writes 0.0 to both and
// returns -1.
int32_t findMaxMin(int32_t n, const double* x, double* maximum, double* minimum);

// The largest power of two not above |v|; 0 for 0.
int32_t floorPowerOfTwo(int32_t v);

// Sizes a processing block inside [first, last]: length = floorPowerOfTwo(span
// >> shift), at least `minimum`; start = first, end = start + length - 1. When
// that end passes `last`, length = floorPowerOfTwo(last - first + 1) (the
// minimum no longer applies) and end follows it.
void clampWindow(int32_t span, int32_t first, int32_t last, int32_t minimum, int32_t shift, int32_t* length,
                 int32_t* start, int32_t* end);

// atan2(y, x) in (-pi, pi], with x exactly 0 giving +pi/2 for y above 0 and
// -pi/2 otherwise (also for y = 0).
double safeAtan2(double y, double x);

// atan2(y, x) in (-pi, pi] with the axes exact: y = 0 gives pi for x < 0
// and 0 otherwise; x = 0 gives pi/2 for y > 0 and -pi/2 for y < 0.
double atan2Guarded(double y, double x);

// The continuous phase of the samples: each sample's safeAtan2 phase (-pi
// counting as +pi), the steps between neighbours brought into (-pi, pi] and
// summed from 0, so phase[0] is the first sample's phase.
void unwrapPhase(int32_t n, const double* i, const double* q, double* phase);

// The scratch a library holds for splineSetupUniform: the largest record it
// sets a spline up on.
constexpr int32_t kSplineScratchDoubles = 163840;

// Natural cubic spline of unit spacing through y[0 .. n-1]: m[k] is one sixth
// of its second derivative at k, m[0] = m[n-1] = 0 (n below 3: all zero). The
// tridiagonal system is solved by forward elimination (the diagonal 4, then 4
// - 1/previous) and back substitution in `scratch` of `capacity` doubles.
// Returns 0; -1 and nothing written when n is above capacity. m may not be y
// or scratch.
int32_t splineSetupUniform(const double* y, int32_t n, double* m, double* scratch, int32_t capacity);

// Two splines of unit spacing through y0 and y1 (the I and Q, or the
// magnitude and phase, of one record), solved together: each m exactly as
// splineSetupUniform gives it alone, the two chains of divisions side by
// side. The same returns; no m may be a y, the other m or scratch.
int32_t splineSetupUniformPair(const double* y0, const double* y1, int32_t n, double* m0, double* m1, double* scratch,
                               int32_t capacity);

// The spline at t, 0 <= t < n - 1: k = t truncated, u = t - k,
// y[k] + u (b + u (3 m[k] + u (m[k+1] - m[k]))) with
// b = y[k+1] - y[k] - (2 m[k] + m[k+1]). Inline: the samplers call it for
// every symbol of every timing candidate.
inline double splineEvalUniform(const double* y, const double* m, double t) {
  return fspSplinePiece(FspUniformGrid{}, y, m, static_cast<int32_t>(t), t);
}

}  // namespace fsp
