#pragma once

// Stateless operations on spectra held as separate real and imaginary
// arrays in FFT bin order (bin 0 DC, bins 1 .. n/2 - 1 positive, bin n/2
// Nyquist, bins n/2 + 1 .. n - 1 negative frequencies). Both frameworks
// (family B on its 2048-point grid, family A on its grid of the size the
// correction table set) build their table products and phase ramps from
// these.

#include <cstdint>

namespace fsp {

// out = in * table, bin by bin, for count bins (nothing for count <= 0).
// in and out may be the same arrays.
void fspMultiplyBins(int32_t count, const double* inRe, const double* inIm, double* outRe, double* outIm,
                     const double* tableRe, const double* tableIm);

// Phase ramp of n bins (n even, at least 2): entry k = e^(j k step) for
// k = 0 .. n/2 - 1, entry n - k its conjugate, entry n/2 = e^(-j (n/2) step)
// (the Nyquist bin taken as a negative frequency). Multiplying a spectrum by
// it advances the signal by step * n / (2 pi) samples.
void fspMakeRampTable(int32_t n, double* cosTable, double* sinTable, double step);

}  // namespace fsp
