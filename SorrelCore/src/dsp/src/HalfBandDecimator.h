#pragma once

// The half-band decimation chain that DigitalZoom and DigitalSource run:
// stages of a 27-tap half-band filter and an optional final 51-tap stage,
// each halving the rate, with the length arithmetic that plans it.

#include "sorrel/VecCplx32.h"

namespace Sorrel {

// Coefficients, center first: coefficient m >= 1 is the tap at offsets
// +-(2m - 1); taps at even non-zero offsets are zero; DC gain 1. The tables
// are spelled once here and defined by each class that exports them.
#define SORREL_HALF_BAND_27_COEFS                                                                        \
  0.5f, 0.3106238842010498f, -0.08499213308095932f, 0.033999402076005936f, -0.012833980843424797f,      \
      0.003986687865108252f, -0.000892365351319313f, 0.00010895591549342498f
#define SORREL_HALF_BAND_51_COEFS                                                                        \
  0.5f, 0.3165855407714844f, -0.1010282039642334f, 0.055518925189971924f, -0.034698665142059326f,       \
      0.022507071495056152f, -0.014587938785552979f, 0.009243309497833252f, -0.005630970001220703f,     \
      0.0032446980476379395f, -0.0017337203025817871f, 0.0008341670036315918f, -0.00034296512603759766f, \
      0.00011074542999267578f

struct HalfBandFilter {
  int taps;            // 4k + 3
  const float* coefs;  // (taps + 1) / 4 + 1 values, center first
};

// One stage: out[k] is centered on in[h + 2k], h = (taps - 1) / 2, and
// there are floor((len - 2h + 1) / 2) outputs (none for len <= 2h).
// Accumulated in single precision. out must not be in.
void HalfBandDecimate(VecCplx32& out, const VecCplx32& in, const HalfBandFilter& filter);

// a holds the input and receives the result; b is the other buffer. Runs
// stages passes of the stage filter, then the last filter when finalStage.
void RunDecimationChain(VecCplx32& a, VecCplx32& b, int stages, bool finalStage, const HalfBandFilter& stage,
                        const HalfBandFilter& last);

// trunc(ln(fs / span * 0.5) / ln 2) with ln 2 in single precision (0.6931472,
// slightly too large: a ratio fs / (2 span) of exactly 2^k gives k - 1), at
// least 0.
int HalfBandStageCount(double fs, double span);

// Input samples that give outLength outputs: with the final stage
// L = (L + 25) * 2, then stages times L = (L + 13) * 2.
int HalfBandInputLength(int outLength, int stages, bool finalStage);

// The shift that brings the requested center to zero frequency, in cycles
// per sample, reduced into [0, 1).
double ShiftToBaseband(double sourceCenter, double requestCenter, double fs);

}  // namespace Sorrel
