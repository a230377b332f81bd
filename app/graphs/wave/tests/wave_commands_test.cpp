/*
 * Drives the graph through its text menu commands and checks the return code together with the
 * stored setting and the resulting view or drawing state. The scale tests open the graph on
 * fixture data first, because their results depend on the header and the trace. One command can
 * move several settings, so the stored texts are read back as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "wave_fixture.h"

namespace tavik::graphs {
namespace {

using testing::WaveFixture;

TEST(WaveCommands, BorderColour) {
  WaveFixture f;
  TTavikWave& g = *f.graph;
  // The cases share one graph and run in order: the rejected Orange must leave the DkGray of the
  // case before it.
  struct Case {
    const char* value;
    int result;
    const char* stored;
    bool shown;
    // TColor keeps red in the low byte, so pure red is 0x0000FF.
    ui::TColor pen;
  } cases[] = {
      {"red", 0, "Red", true, 0x0000FF},
      {"DkGray", 0, "DkGray", true, 0x808080},
      {"Orange", -220, "DkGray", true, 0x808080},
      {"None", 0, "None", false, 0x808080},  // hidden, pen kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g.SetMenuValue("BorderColor", c.value), c.result) << c.value;
    EXPECT_EQ(g.Settings().Value("BorderColor"), c.stored) << c.value;
    EXPECT_EQ(g.ShapeGraph()->Visible(), c.shown) << c.value;
    EXPECT_EQ(g.ShapeGraph()->pen.color, c.pen) << c.value;
  }
}

TEST(WaveCommands, AutoYScaleFitsTheDataOnDivisionLines) {
  struct Case {
    const char* what;
    double top, bottom;  // trace 1 spans bottom .. top (minima one below maxima)
    bool flat;
    double scale, start;
  } cases[] = {
      {"-37 .. -12", -12, -36, false, 50, -50},
      {"flat at -23: scale kept", -23, -23, true, 100, -80},
  };
  for (const Case& c : cases) {
    WaveFixture f;
    f.Spectrum(1000);
    // Falls linearly from top at index 0 to bottom at index 999. The fixture puts minima one
    // lower, so a bottom of -36 gives the data minimum -37, and the expected view of -50 .. 0
    // encloses the trace.
    f.value = [&](int, int n) { return c.top + (c.bottom - c.top) * n / 999.0; };
    f.graph->Open();
    // The fixture's own source cannot give a flat trace, its minima being 1 below its maxima, so
    // this one writes the same value to both.
    if (c.flat)
      f.graph->OnGetPointsWithMask = [&](TTavikWave&, PointFetch& fetch, double&, int& ret) {
        for (int col = fetch.p0; col <= fetch.p1; ++col) fetch.dataMin[col] = fetch.dataMax[col] = c.top;
        ret = 0;
      };
    ASSERT_DOUBLE_EQ(f.graph->View().areaYScale, 100) << c.what;
    EXPECT_EQ(f.graph->SetMenuValue("Scale:AutoYScale", ""), 0);
    EXPECT_DOUBLE_EQ(f.graph->View().areaYScale, c.scale) << c.what;
    EXPECT_DOUBLE_EQ(f.graph->View().areaYStart, c.start) << c.what;
    std::string v;
    // The command can be carried out but has no value to read.
    EXPECT_EQ(f.graph->GetMenuValue("Scale:AutoYScale", v), -100);
  }
}

TEST(WaveCommands, FullScaleShowsTheWholeTrace) {
  WaveFixture f;
  f.Spectrum(1000);
  f.graph->Open();
  // Zooming both axes first ensures that the values checked below come from the command and not
  // from Open.
  f.graph->SetMenuValue("Scale:XScale", "100");
  f.graph->SetMenuValue("Scale:XStart", "300");
  f.graph->SetMenuValue("Scale:YScale", "20");
  ASSERT_DOUBLE_EQ(f.graph->View().areaXScale, 100);
  EXPECT_EQ(f.graph->SetMenuValue("Scale:FullScale", ""), 0);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXScale, 1000);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, 0);
  EXPECT_DOUBLE_EQ(f.graph->View().areaYScale, 100);
  EXPECT_DOUBLE_EQ(f.graph->View().areaYStart, 0);
  EXPECT_EQ(f.graph->Settings().Value("Scale:XStart"), "0");
  EXPECT_EQ(f.graph->Settings().Value("Scale:YScale"), "100");
}

TEST(WaveCommands, ColourBoundsFollowEachOther) {
  WaveFixture f;
  TTavikWave& g = *f.graph;
  g.SetMenuValue("Scale:Color:Minimum", "60");
  // The bound set last wins: a maximum of 50 pushes the minimum from 60 to 49, one percent beneath
  // it.
  g.SetMenuValue("Scale:Color:Maximum", "50");
  EXPECT_EQ(g.Settings().Value("Scale:Color:Minimum"), "49");
  EXPECT_EQ(g.SetMenuValue("Scale:Color:FullScale", ""), 0);
  EXPECT_EQ(g.Settings().Value("Scale:Color:Minimum"), "0");
  EXPECT_EQ(g.Settings().Value("Scale:Color:Maximum"), "100");
}

}  // namespace
}  // namespace tavik::graphs
