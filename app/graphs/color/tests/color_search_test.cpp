/*
 * Checks the marker searches and the mouse selection of the spectrogram. A test shapes the frame
 * through f.value, the fixture's OnGetMinMax handler finds the extremes of an index range in it,
 * and the search keys move marker 1 accordingly. Mouse presses go straight to the graph's handlers
 * and are judged by the marker's X and Z and by the delta mode.
 */
#include <gtest/gtest.h>

#include "color_fixture.h"
#include "graphs/peak_lists.h"
#include "tavik/eng_format.h"

namespace tavik::graphs {
namespace {

using testing::ColorFixture;

// A 400-pixel plot with one data index a column; the frame has peaks at
// columns 100, 200 and 300 (levels 70, 90, 80) over a floor that rises
// to the right.
class ColorSearchTest : public ::testing::Test {
 protected:
  ColorSearchTest() : f(400, 100) {
    f.value = [](int, int n) { return n == 100 ? 70.0 : n == 200 ? 90.0 : n == 300 ? 80.0 : 10 + n * 0.01; };
    // Both ends of the range n0 to n1 are included. The strict comparisons keep the leftmost index
    // among equal values, which decides the result on a flat floor.
    f.graph->OnGetMinMax = [this](TTavikColor&, int z, int n0, int n1, int& nMin, int& nMax, double&, double&) {
      nMin = n0;
      nMax = n0;
      for (int n = n0; n <= n1; ++n) {
        if (f.value(z, n) > f.value(z, nMax)) nMax = n;
        if (f.value(z, n) < f.value(z, nMin)) nMin = n;
      }
    };
    f.Header(400, 100);
    f.graph->SetMenuValue("Marker:SearchSeparation", "10");
    f.graph->SetMenuValue("Marker1", "On");
  }
  double X() { return f.graph->GetMarkerX(1); }

  ColorFixture f;
};

// From 210, the step to the left lands on 100 and passes over the peak at 200, which is just 10
// columns away and within the separation of 40. From 290, the level steps start at the peak of 80
// and go up to 90 or down to 70.
TEST_F(ColorSearchTest, XPeakStepsByColumnAndYPeakByLevel) {
  TTavikColor& g = *f.graph;
  const struct {
    const char* key;
    const char* value;
    double from, to;
  } cases[] = {
      {"Marker:XPeak", "1", 210, 100},  {"Marker:XPeak", "-1", 210, 300}, {"Marker:XPeak", "0", 260, 300},
      {"Marker:YPeak", "1", 290, 200},  {"Marker:YPeak", "-1", 290, 100}, {"Marker:SearchMax", "", 10, 200},
  };
  for (const auto& c : cases) {
    // A fresh start for each case, since the search before has moved the marker.
    g.SetMenuValue("Marker1:X", FloatToEng(c.from));
    ASSERT_DOUBLE_EQ(X(), c.from);
    EXPECT_EQ(g.SetMenuValue(c.key, c.value), kMenuDone) << c.key << " " << c.value;
    EXPECT_DOUBLE_EQ(X(), c.to) << c.key << " " << c.value << " from " << c.from;
  }
}

TEST_F(ColorSearchTest, SearchMinFromTheLeftOrFromAGivenX) {
  TTavikColor& g = *f.graph;
  f.value = [](int, int n) { return n == 50 ? -5.0 : n == 250 ? -1.0 : 10.0; };
  g.SetMenuValue("Marker1:X", "300");
  EXPECT_EQ(g.SetMenuValue("Marker:SearchMin", ""), kMenuDone);
  EXPECT_DOUBLE_EQ(X(), 50);
  // The search starts at X 100, so the deeper dip at 50 is left out and the one at 250 wins.
  EXPECT_EQ(g.SetMenuValue("Marker:SearchMin", "100"), kMenuDone);
  EXPECT_DOUBLE_EQ(X(), 250);
}

TEST_F(ColorSearchTest, SearchesNeedAnActiveMarker) {
  TTavikColor& g = *f.graph;
  g.SetMenuValue("Marker1", "Off");
  for (const char* key : {"Marker:XPeak", "Marker:YPeak", "Marker:SearchMax", "Marker:SearchMin"})
    EXPECT_EQ(g.SetMenuValue(key, "1"), kMenuNotAvailable) << key;
}

TEST_F(ColorSearchTest, SeparationIsAShareOfThePlotWidth) {
  TTavikColor& g = *f.graph;
  // 10 percent of 400 columns is 40. The other two values are limited: 50 gives 80 columns, a
  // share of 20 percent, and 0.1 gives 4, a share of 1 percent.
  for (auto [value, columns] : {std::pair{"10", 40}, {"50", 80}, {"0.1", 4}}) {
    g.SetMenuValue("Marker:SearchSeparation", value);
    std::string stored;
    g.GetMenuValue("Marker:SearchSeparation", stored);
    EXPECT_EQ(PeakLists::Separation(400, double(EngToFloatDef(stored, 0))), columns) << value;
  }
}

TEST_F(ColorSearchTest, ClickSelectsTheFrameOfTheRowUnderThePointer) {
  TTavikColor& g = *f.graph;
  g.SetMenuValue("ZGap", "2");
  g.SetMenuValue("Marker1:Z", "-3");
  EXPECT_EQ(g.GetMarkerPos(1).y(), 93);
  for (int y : {92, 93}) {
    g.SetMenuValue("Marker1:Z", "0");
    g.GraphMouseDown(TTavikColor::MouseButton::Left, false, 120, y);
    EXPECT_EQ(g.GetMarkerZ(1), -3) << y;
    EXPECT_DOUBLE_EQ(X(), 120) << y;
  }
  g.GraphMouseDown(TTavikColor::MouseButton::Left, false, 500, 500);
  EXPECT_EQ(g.GetMarkerZ(1), 0) << "below the plot: the newest frame";
  EXPECT_DOUBLE_EQ(X(), 399) << "right of the plot: the last index";
}

TEST_F(ColorSearchTest, RightButtonTogglesTheDeltaMarker) {
  TTavikColor& g = *f.graph;
  g.SetMenuValue("Marker1", "Off");
  // With no marker active, the press also switches marker 1 on, as the delta mode needs an active
  // marker.
  g.GraphMouseDown(TTavikColor::MouseButton::Right, false, 10, 10);
  EXPECT_EQ(g.ActiveMarker(), 1);
  EXPECT_TRUE(g.DeltaMode());
  g.GraphMouseDown(TTavikColor::MouseButton::Right, false, 10, 10);
  EXPECT_FALSE(g.DeltaMode());
  g.GraphDblClick();
  EXPECT_TRUE(g.DeltaMode());
}

}  // namespace
}  // namespace tavik::graphs
