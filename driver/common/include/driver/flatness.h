#pragma once

// The flatness correction of a frame bin from a table with one entry per
// 25 kHz, linear between the two entries around the bin's frequency (the
// newer board set's rule; the older boards take the entry below).

#include <span>

namespace driver {

inline constexpr double kFlatnessStep = 25e3;  // Hz between table entries

// table[i] holds the entry of index tableFirst + i. Below index low the
// entry at low, from index high on the entry at high (both taken as they
// are); between them T[k] + (T[k + 1] - T[k]) * (x - k) with x = f / 25 kHz
// and k = floor(x). low and high must lie inside the table; a frequency that
// is not a number takes the entry at low.
double InterpolatedFlatness(std::span<const double> table, int tableFirst, int low, int high, double f);

}  // namespace driver
