#pragma once

// The complex FFT of the conditioning framework on double arrays, run in
// single precision through the platform's split-complex FFT: the doubles are
// converted to floats, transformed and converted back, so results carry
// about seven significant digits.
//
// n > 0: forward transform of n points, X[k] = (1/N) sum x[m] e^(-j 2 pi k m / N);
// n < 0: inverse transform of |n| points, x[m] = sum X[k] e^(+j 2 pi k m / N).
// |n| is a power of two from 2 to 2^24. Result 0, or -1 with the outputs
// untouched: a size outside that range, an absent array, or a failure of the
// platform FFT.
//
// One plan (and its single-precision buffers) is cached per library for the
// size of the last call; a call of another size replaces it, and a refused
// size leaves no plan. Calls from several threads are serialised by the
// cache's lock.

#include <cstdint>

namespace fsp {

// Input and output may be the same arrays.
int32_t fspFftIpp(int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm);
// The transform written back into its input arrays.
int32_t fspFftIppInPlace(int32_t n, double* re, double* im);

}  // namespace fsp
