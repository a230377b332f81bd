#pragma once

// The spectrogram's colour mapping. The image holds palette indexes: 10 for
// the background (masked points, frames without data, block separators) and
// 11 .. 110 for the 100 colour steps of the header's value range. The colours
// live only in a 256-entry palette, so a change of the shown value range, the
// background or monochrome mode only rebuilds the palette.

#include <QRgb>

#include <array>
#include <cstdint>
#include <string_view>

namespace tavik::graphs {

inline constexpr int kBackgroundIndex = 10;
inline constexpr int kFirstStepIndex = 11;
inline constexpr int kColorSteps = 100;

using ColorRamp = std::array<QRgb, kColorSteps>;
using ColorPalette = std::array<QRgb, 256>;

// Dark blue (0, 0, 200) through cyan, green and yellow to red (200, 0, 0).
const ColorRamp& SpectrogramColorRamp();
// Entry i = (2i, 2i, 2i).
const ColorRamp& SpectrogramGreyRamp();
// (0, 0, 1) on black, (255, 255, 254) on white: one step away from pure
// black and white.
QRgb BackgroundEntry(bool whiteBackground);

// The header's value range the 100 steps divide.
struct ValueRange {
  double yStart = 0;
  double yScale = 0;
  bool degrees = false;  // YUnit "deg": -270 .. 180 in steps of 4.5, wrapping like a phase
};

// The palette index of a data value: 11 when YScale is 0 or the value is not
// a number; values below the range step 0, at or above its top step 99
// (limited in floating point, so huge values and infinities take step 99).
int32_t DataToC(const ValueRange& range, double value);
// DataToC of count values into out, index 10 where mask is not 0 (mask may
// be null: nothing masked).
void MapValues(const ValueRange& range, const double* values, const int32_t* mask, int count,
               uint8_t* out);

// How the palette shows the steps: the shown Y range stretches the ramp over
// the header steps it covers.
struct PaletteView {
  ValueRange range;
  double areaYStart = 0;
  double areaYScale = 0;
  bool monochrome = false;
  bool whiteBackground = false;
};

// Entries 0 .. 9 and 111 .. 255 black, 10 the background entry, 11 .. 110
// the colour of each step as the shown Y range presents it.
ColorPalette BuildPalette(const PaletteView& view);

}  // namespace tavik::graphs
