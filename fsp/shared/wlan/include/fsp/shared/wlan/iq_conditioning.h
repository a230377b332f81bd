#pragma once

// The two small conditioning steps of the WLAN analysis, in place.

#include <cstdint>

namespace fsp::wlan {

// Subtracts the mean of I from I and the mean of Q from Q.
void RemoveIqOffset(double* i, double* q, int32_t n);

// Multiplies sample k by exp(+j 2 pi f Ts k), the rotation carried from one
// sample to the next by a cosine/sine recurrence; nothing for f = 0.
void ShiftFrequency(double* i, double* q, double f, double ts, int32_t n);

}  // namespace fsp::wlan
