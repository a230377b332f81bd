#pragma once

// The two small conditioning steps of the WLAN analysis, in place.

#include <cstdint>

#include "fsp/shared/wlan/burst_mask.h"

namespace fsp::wlan {

// Subtracts the mean of I from I and the mean of Q from Q.
void RemoveIqOffset(double* i, double* q, int32_t n);

// Subtracts the I/Q offset of a record whose bursts the mask marks: the
// mean of the samples outside the bursts, margin samples or more away from
// every burst (its ramps and tails), when there are at least `fewest` of
// them, else the mean of all n samples. A burst's own mean is part of the
// signal (the guard intervals of an OFDM packet, a DSSS preamble), not an
// offset of the receive path, and subtracting it would add an offset to
// every burst.
void RemoveQuietIqOffset(double* i, double* q, int32_t n, const WlanBurstMask& mask, int32_t margin,
                         int32_t fewest);

// Multiplies sample k by exp(+j 2 pi f Ts k), the rotation carried from one
// sample to the next by a cosine/sine recurrence; nothing for f = 0.
void ShiftFrequency(double* i, double* q, double f, double ts, int32_t n);

}  // namespace fsp::wlan
