#pragma once

// atan2 over whole arrays, in a form the compiler vectorises: the demodulators
// take the angles of thousands of symbols and symbol steps at once, where one
// library call per value costs more than the arithmetic.

namespace fsp {

// out[k] = atan2(y[k], x[k]) for k = 0 .. n-1 (nothing for n <= 0), within
// 2 ulp of the exact angle over the whole plane (std::atan2 is within 1), and
// exactly std::atan2's result on the axes, for zeros of either sign,
// infinities and NaN. out may be y or x (element by element in place); other
// overlaps are not allowed.
void fspAtan2Batch(const double* y, const double* x, double* out, int n);

// As fspAtan2Batch, with the axes settled as fsp::atan2Guarded settles them:
// pi for y = +-0 and x < 0, 0 for y = +-0 otherwise (the origin and a NaN x
// included), +-pi/2 (by y > 0) for x = +-0 and any other y.
void fspAtan2GuardedBatch(const double* y, const double* x, double* out, int n);

// The components whose angles are the phase steps of symbols z = i + jq, to
// be taken a block at a time: for k = first .. first + count - 1, y and x at
// k - first are the imaginary and real parts of z[k] conj(z[k - 1]), or of
// z[k] itself for k = start (the first symbol of the run, whose absolute
// angle starts the unwrapped phase). first >= start.
void fspSymbolStepComponents(const double* i, const double* q, int start, int first, int count, double* y,
                             double* x);

}  // namespace fsp
