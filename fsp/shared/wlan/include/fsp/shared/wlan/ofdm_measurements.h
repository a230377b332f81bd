#pragma once

// Measurements over the OFDM segments of a range: the linearity curve
// (power of the ideal against the measured time samples), the carrier
// flatness of the spectra and the centre-frequency leakage. Segments are
// taken in the order given; their first arrays hold the 128-bin spectrum
// (shifted order), the second the time signal.

#include <cstdint>
#include <string>

#include "fsp/shared/wlan/segment.h"

namespace fsp::wlan {

// The fewest pairs the linearity curve is made of.
constexpr int64_t kLinearityMinimumPairs = 6400;

// The linearity of the range (capacity: the most pairs kept): the number
// of points (bins + 1), or -1 with message "Too few OFDM symbols". With
// countOnly the outputs are not touched; otherwise reference and measured
// each receive the points (the first (0, 0)).
int32_t OfdmLinearity(const WlanSegment* const* segments, int32_t count, int64_t capacity, bool countOnly,
                      double* reference, double* measured, std::string& message);

// The carrier flatness of the segments whose packet mode the width and
// position choose (see the .cpp): carrier numbers and the 128 values in
// dB; 0, or -1 with "No OFDM data symbol".
int32_t OfdmCarrierFlatness(const WlanSegment* const* segments, int32_t count, int32_t width, int32_t position,
                            double* carriers, double* flatnessDb, std::string& message);

// The centre bin's share of the spectra's power in dB; 0, or -1 (output 0)
// when the spectra hold no power.
int32_t OfdmCentreLeakage(const WlanSegment* const* segments, int32_t count, double* leakageDb);

}  // namespace fsp::wlan
