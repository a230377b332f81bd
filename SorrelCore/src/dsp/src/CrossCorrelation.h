#pragma once

// Cross-correlation of long sequences through their spectra, in double
// precision: out[offset + L] = sum_n a[n + L] conj(b[n]) for the lags
// L = -(lb - 1) .. la - 1; out's other elements are left as they are.

#include "sorrel/Cplx.h"

namespace Sorrel {

// Sequences at least this long on both sides go through the spectra; the
// direct sum is cheaper below.
constexpr int kSpectralCorrelationLength = 48;

void CorrelateBySpectrum(const float* a, int la, const float* b, int lb, float* out, int offset);
void CorrelateBySpectrum(const Cplx32* a, int la, const Cplx32* b, int lb, Cplx32* out, int offset);

}  // namespace Sorrel
