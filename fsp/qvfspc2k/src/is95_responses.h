#pragma once

// The "IS-95" and "IS-95+EQ" rows of the library's shape table: responses
// from 511 real taps at 16 samples per chip (is95_taps.cpp, written by
// tools/is95_filters/generate.py), through their 16384-point spectrum.

#include <cstdint>

#include "fsp/shared/cdma/conditioning.h"

namespace qvfspc2k {

inline constexpr int32_t kIs95TapCount = 511;
extern const double kIs95Taps[kIs95TapCount];
extern const double kIs95EqualizedTaps[kIs95TapCount];

// Whole-response fills of the shape table (the parameter is not read).
void FillIs95(const fsp::cdma::ResponseGrid& grid, double parameter, double* re, double* im);
void FillIs95Equalized(const fsp::cdma::ResponseGrid& grid, double parameter, double* re, double* im);

}  // namespace qvfspc2k
