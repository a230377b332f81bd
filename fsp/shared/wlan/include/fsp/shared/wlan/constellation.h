#pragma once

// Constellation points of the measurement list's selected range, their
// normalisation, the ideal constellation of a segment and the display scale.

#include <array>
#include <cstdint>

#include "fsp/shared/wlan/measurement_list.h"
#include "fsp/shared/wlan/segment.h"

namespace fsp::wlan {

// Flag bit of the constellation getter beyond the value flags: scale the
// points to the normalised amplitude.
constexpr int32_t kFlagNormalize = 256;

// What the last constellation call leaves for the scale and ideal-point getters.
struct WlanConstellationResult {
  double largest = 0;  // largest |I| or |Q| returned
  int32_t idealCount = 0;
  std::array<double, 64> idealI{}, idealQ{};
};

// The points of the selected range (flag bits as for the value getters,
// plus kFlagNormalize): times, I and Q into the outputs, each large enough
// for the count that flag bit 2 reports. The number of points, or -1 with
// the range's message.
int32_t CollectConstellation(const WlanMeasurementList& list, int32_t flag, const WlanMeasurementView& view,
                             double* times, double* I, double* Q, WlanConstellationResult& result);

// The ideal points of a segment's signal type at amplitude a into I and Q
// (64 entries); their number.
int32_t IdealConstellation(const WlanSegment& s, double amplitude, double* I, double* Q);

// A rounded full-scale value above the largest magnitude m: with
// p = 10^floor(log10 m) and r = m / p, the step s = 0.2 p for r < 2 and p
// otherwise, and the scale = floor((r + 1.5 s) / s) s p. -1 when m <= 0.
double ConstellationScale(double m);

}  // namespace fsp::wlan
