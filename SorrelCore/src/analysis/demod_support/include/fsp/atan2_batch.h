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

}  // namespace fsp
