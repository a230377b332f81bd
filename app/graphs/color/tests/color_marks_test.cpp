/*
 * Checks what the spectrogram draws over its picture: the mark of a marker, the arrow for a marker
 * outside the rows and the cross of the delta reference. Settings written through SetMenuValue
 * place the marks, and the tests then compare GetMarkerPos and single pixels of the paint box.
 */
#include <gtest/gtest.h>

#include "color_fixture.h"

namespace tavik::graphs {
namespace {

using testing::ColorFixture;

// Drops the alpha byte so that a pixel compares with a plain 0xRRGGBB value. Without an image the
// answer is 0x123456, a colour no test expects.
QRgb PaintBoxPixel(TTavikColor& g, int x, int y) {
  const QImage* shown = g.PaintBoxGraph()->Canvas().Image();
  return shown ? shown->pixel(x, y) & 0xFFFFFF : 0x123456;
}

TEST(ColorMarksTest, MarkerBeyondTheNewestRowIsAnArrowAtTheBottom) {
  ColorFixture f(200, 100);
  f.Header(200, 100);
  TTavikGraph& g = *f.graph;
  g.SetMenuValue("Marker1", "On");
  g.SetMenuValue("Marker1:X", "100");
  g.SetMenuValue("Marker1:Z", "-3");
  EXPECT_EQ(f.graph->GetMarkerPos(1), QPoint(100, 100 - 3 - 1));
  // The view moves to older frames: frame -3 now lies below the bottom row.
  g.SetMenuValue("Scale:ZStart", "-20");
  f.graph->DrawMarker();
  EXPECT_EQ(f.graph->GetMarkerPos(1), QPoint(100, 100 - 6)) << "the bottom arrow's place";
  EXPECT_EQ(PaintBoxPixel(*f.graph, 100, 100 - 6 + 1), 0xFF0000u) << "the arrow is drawn";
}

TEST(ColorMarksTest, MarkEventsMayMoveTheMarkAndTheDeltaCrossIsDrawn) {
  ColorFixture f(200, 100);
  f.Header(200, 100);
  TTavikColor& g = *f.graph;
  std::vector<std::string> calls;
  g.OnDrawMarkerMark = [&](TTavikColor&, int width, int height, ui::TCanvas&, int& x, int& y) {
    calls.push_back("marker " + std::to_string(width) + "x" + std::to_string(height));
    x += 10;
    y -= 10;
  };
  g.OnDrawDeltaMark = [&](TTavikColor&, int, int, ui::TCanvas&, int&, int&) { calls.push_back("other"); };
  g.SetMenuValue("Marker1", "On");
  g.SetMenuValue("Marker1:X", "50");
  g.SetMenuValue("Marker1:Z", "-20");
  // Calls caused by the settings above must not count below.
  calls.clear();
  g.SetMenuValue("Marker2", "On");
  EXPECT_EQ(calls, (std::vector<std::string>{"marker 200x100", "other"}));  // by marker number
  // The handler's shift is part of the position: x 50 becomes 60 and y 79 becomes 69. The cross
  // below still stands at column 50.
  EXPECT_EQ(g.GetMarkerPos(1), QPoint(60, 100 - 20 - 1 - 10));
  g.SetMenuValue("Marker:DeltaMarker", "On");
  EXPECT_EQ(PaintBoxPixel(g, 50, 5), 0xFFFFFFu) << "the cross's column";
  g.SetMenuValue("Marker:DeltaMarker", "Off");
  EXPECT_NE(PaintBoxPixel(g, 50, 5), 0xFFFFFFu) << "restored from the shown picture";
}

}  // namespace
}  // namespace tavik::graphs
