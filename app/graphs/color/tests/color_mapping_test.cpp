/*
 * Checks the way from a data value to a palette index and from there to a colour. DataToC places a
 * value on one of 100 steps, indexes 11 to 110, and BuildPalette fills those entries from a colour
 * or grey ramp, with the background at index 10. The ramps are checked on their own first, then as
 * stretched over the shown range.
 */
#include "graphs/color_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavik::graphs {
namespace {

struct MapCase {
  double value;
  bool degrees;
  int index;
};

// With YStart -100 and YScale 100, -50.5 lies 49.5 steps up, which gives step 49 and index 60. In
// degrees, -180 is step 20 and 0 is step 60.
TEST(DataToCTest, MapsValuesOfTheHeaderRangeToSteps) {
  const double inf = std::numeric_limits<double>::infinity();
  const MapCase cases[] = {
      {-100, false, 11},  {-50.5, false, 60},  {0, false, 110},     {-1000, false, 11},
      {1e300, false, 110}, {inf, false, 110},  {-inf, false, 11},   {NAN, false, 11},
      {-270, true, 91},   {-180, true, 31},    {0, true, 71},       {179.9, true, 110},
      {-300, true, 91},   {1e300, true, 110},  {NAN, true, 11},
  };
  for (const MapCase& c : cases) {
    ValueRange range{-100, 100, c.degrees};
    EXPECT_EQ(DataToC(range, c.value), c.index) << c.value << (c.degrees ? " deg" : "");
  }
  // A zero scale cannot be divided by, so the first step is the answer.
  EXPECT_EQ(DataToC({-100, 0, false}, -50), 11) << "a zero YScale";
}

TEST(ColorRampTest, RunsFromDarkBlueToRed) {
  const ColorRamp& ramp = SpectrogramColorRamp();
  EXPECT_EQ(ramp[0], qRgb(0, 0, 200));
  EXPECT_EQ(ramp[31], qRgb(0, 200, 200));
  // Blue has fallen 13 times by 8, 200 - 104 = 96, and red has risen once.
  EXPECT_EQ(ramp[44], qRgb(8, 200, 96));
  EXPECT_EQ(ramp[56], qRgb(0 + 8 * 13, 200, 0)) << "red has risen from entry 44 on";
  EXPECT_EQ(ramp[68], qRgb(200, 200, 0));
  EXPECT_EQ(ramp[93], qRgb(200, 0, 0));
  EXPECT_EQ(ramp[99], qRgb(200, 0, 0));
  EXPECT_EQ(SpectrogramGreyRamp()[99], qRgb(198, 198, 198));
}

TEST(BuildPaletteTest, StretchesTheRampOverTheShownRange) {
  PaletteView view;
  view.range = {-100, 100, false};
  view.areaYStart = -75;
  view.areaYScale = 50;
  ColorPalette palette = BuildPalette(view);
  const ColorRamp& ramp = SpectrogramColorRamp();
  // The shown range -75 to -25 covers steps 25 to 74, so its 50 entries take every second ramp
  // colour.
  for (int q = 0; q < 25; ++q) EXPECT_EQ(palette[11 + q], ramp[0]) << q;
  for (int k = 0; k < 50; ++k) EXPECT_EQ(palette[11 + 25 + k], ramp[2 * k]) << k;
  for (int q = 75; q < 100; ++q) EXPECT_EQ(palette[11 + q], ramp[99]) << q;
  EXPECT_EQ(palette[10], qRgb(0, 0, 1));
  EXPECT_EQ(palette[0], qRgb(0, 0, 0));
  EXPECT_EQ(palette[111], qRgb(0, 0, 0));
}

TEST(BuildPaletteTest, MonochromeFollowsTheBackground) {
  PaletteView view;
  view.range = {-100, 100, false};
  view.areaYStart = -100;
  view.areaYScale = 100;
  view.monochrome = true;
  view.whiteBackground = true;
  ColorPalette white = BuildPalette(view);
  EXPECT_EQ(white[11], qRgb(198, 198, 198));
  EXPECT_EQ(white[110], qRgb(0, 0, 0));
  EXPECT_EQ(white[10], qRgb(255, 255, 254));
  view.whiteBackground = false;
  ColorPalette black = BuildPalette(view);
  EXPECT_EQ(black[11], qRgb(0, 0, 0));
  EXPECT_EQ(black[110], qRgb(198, 198, 198));
}

}  // namespace
}  // namespace tavik::graphs
