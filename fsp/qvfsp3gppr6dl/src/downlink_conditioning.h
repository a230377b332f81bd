#pragma once

// The constellation window of a downlink library. The fsp settings and the
// block filter it runs on are the W-CDMA libraries' shared piece
// (wcdma_fsp.h), included here for the downlink's users. Calls must not
// overlap.

#include <cstdint>

#include "downlink_build.h"
#include "fsp/shared/wcdma/wcdma_fsp.h"

namespace fsp::wcdma {

// Largest number of samples the conditioning buffers hold.
constexpr int32_t kConditioningBuffer = kBuildInterpolationSamples;

// fsp3gppGetConstellation: the slot window of the record at offset chips
// replaced by conditioned samples (correction and filter, factor 1),
// de-rotated from angle phase at the window's position, advancing by
// 2 pi ferr Ts per sample. -1 when Ts is not > 0, R = Tc / Ts is below 1,
// the offset is negative or not a number, the window needs more than the
// conditioning buffers hold, or the record is shorter than the window plus
// 128 samples.
int32_t getConstellation(double* i, double* q, double offset, double phase, double frequencyError, int32_t n);

// The two conditioning buffers (kConditioningBuffer samples each) that the
// analysis conditions its record into.
double* conditioningBufferI();
double* conditioningBufferQ();

// Measurement-filter tables built since load (a rebuild that did work).
int32_t filterBuildCount();

}  // namespace fsp::wcdma
