#include <gtest/gtest.h>

#include <algorithm>

#include "xytime_fixture.h"

namespace tavik::graphs::testing {
namespace {

bool Echoed(const XyFixture& f, const std::string& name, const std::string& value) {
  return std::find(f.echoes.begin(), f.echoes.end(), std::pair{name, value}) != f.echoes.end();
}

TEST(XyTimeSettings, DefaultsAfterReset) {
  XyFixture f;
  const TTavikXyTime& g = *f.graph;
  EXPECT_EQ(g.ActiveMarker(), 0);  // "Marker:Active" 1, then "Marker1" Off
  EXPECT_FALSE(g.MarkerOn(1));
  EXPECT_EQ(g.MarkerTrace(2), 1);
  EXPECT_DOUBLE_EQ(g.View().areaXScaleRatio, 1);
  EXPECT_DOUBLE_EQ(g.View().areaXStartRatio, 0);
  EXPECT_DOUBLE_EQ(g.View().areaYScaleRatio, 1);
  EXPECT_EQ(f.Set("Scale:XScale", "1"), -200);  // no header yet
  EXPECT_EQ(f.Set("Scale:YStart", "1"), -200);
  EXPECT_EQ(f.Set("Scale:AutoScale", ""), -200);
  EXPECT_EQ(f.Get("Marker:SearchSeparation:_Unit_"), "%");
  EXPECT_EQ(f.Set("NoSuchKey", "1"), -100);
  EXPECT_EQ(f.Set("Trace3", "On"), -100);
  EXPECT_EQ(f.Set("Marker3", "On"), -100);
  EXPECT_EQ(f.Set("Marker:XOffset", "3"), 0);
  // The first header shows its full range.
  f.Header(1, 10, 1, 20, 8);
  EXPECT_DOUBLE_EQ(g.View().areaXScale, 20);
  EXPECT_DOUBLE_EQ(g.View().areaYScale, 8);
}

TEST(XyTimeSettings, ItemsAndFlags) {
  XyFixture f;
  f.Header(1, 10, 1);
  struct Case {
    const char* key;
    const char* value;
    int result;
    const char* stored;
  } cases[] = {{"Grid:X", "on", 0, "On"},
               {"Grid:X", "1", -220, "On"},
               {"Grid:Y", "", -220, "Off"},
               {"Marker:Operation", "xy", 0, "XY"},
               {"Marker:Operation", "TXY", 0, "TXY"},
               {"BackgroundColor", "white", 0, "White"},
               {"BorderColor", "Teal", 0, "Teal"}};
  for (const Case& c : cases) {
    EXPECT_EQ(f.Set(c.key, c.value), c.result) << c.key << "=" << c.value;
    EXPECT_EQ(f.Get(c.key), c.stored) << c.key;
  }
  EXPECT_EQ(f.graph->BackgroundColor(), ui::clWhite);
  EXPECT_EQ(f.graph->TraceColor(1), ui::clLime);
  EXPECT_EQ(f.graph->TraceColor(2), ui::clMaroon);
  EXPECT_TRUE(f.graph->ShapeGraph()->Visible());
  // The grid lines are drawn: column floor(W / 10) of the 200-pixel plot.
  EXPECT_EQ(ui::FromQRgb(f.graph->GridBitmap().pixel(20, 50)), ui::clSilver);
  f.Set("Trigger", "On");
  EXPECT_EQ(f.graph->PanelBottom()->Height(), 40);
  EXPECT_TRUE(f.graph->PanelTrigger()->Visible());
  f.Set("Marker:Operation", "XY");
  EXPECT_EQ(f.graph->PanelMarker()->Height(), 30);
}

TEST(XyTimeSettings, TraceOffRetargetsTheMarkersAndIsNotStored) {
  XyFixture f;
  f.Set("Marker2:Trace", "2");
  f.echoes.clear();
  EXPECT_EQ(f.Set("Trace2", "Off"), 0);
  EXPECT_FALSE(f.graph->Trace(2).on);
  EXPECT_EQ(f.graph->MarkerTrace(1), 1);
  EXPECT_EQ(f.graph->MarkerTrace(2), 1);
  EXPECT_TRUE(Echoed(f, "Marker1:Trace", "1"));
  EXPECT_TRUE(Echoed(f, "Marker2:Trace", "1"));
  EXPECT_EQ(f.Get("Trace2"), "On");
  f.Set("Trace1", "Off");  // none on: trace 1
  EXPECT_EQ(f.graph->MarkerTrace(1), 1);
}

TEST(XyTimeSettings, FrontOrderSequence) {
  XyFixture f;
  const std::pair<const char*, std::array<int, 2>> steps[] = {{"2", {2, 1}}, {"2", {2, 1}}, {"1", {1, 2}}};
  for (const auto& [value, order] : steps) {
    f.Set("Trace:Front", value);
    EXPECT_EQ(f.graph->FrontOrder(), order) << value;
  }
}

TEST(XyTimeSettings, ScaleKeysInTxyMode) {
  XyFixture f;
  f.Header(1, 10, 1, 10, 10);
  f.graph->Draw(true);  // area 0..10 drawn
  EXPECT_EQ(f.Set("Scale:XStart", "25"), 0);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, 10);  // the range ends at XStart + XScale
  f.Set("Scale:XStart", "0");
  f.graph->Draw(true);
  EXPECT_EQ(f.Set("Scale:XScale", "2"), 0);  // base Center
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, 4);
  EXPECT_EQ(f.Get("Scale:XStart"), "4");
  EXPECT_EQ(f.Get("Scale:XCenter"), "5");
  EXPECT_EQ(f.Get("Scale:XStop"), "6");
  EXPECT_DOUBLE_EQ(f.graph->View().areaXScaleRatio, 0.2);
  EXPECT_EQ(f.Set("Scale:XCenter", "5"), 0);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, 4);
  EXPECT_EQ(f.Set("Scale:XStop", "9"), 0);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, 7);
  EXPECT_EQ(f.Set("Scale:XStart:Ratio", "0.5"), 0);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, 5);
  EXPECT_EQ(f.Set("Scale:YScale:Ratio", "0.5"), 0);
  EXPECT_DOUBLE_EQ(f.graph->View().areaYScale, 5);
  // The ratios survive a new header.
  f.header[0]["XScale"] = "20";
  f.graph->Change(1, true);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXScale, 4);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, 10);
}

TEST(XyTimeSettings, ScaleKeysInXyMode) {
  XyFixture f;
  f.Set("Marker:Operation", "XY");
  f.Header(1, 10, 10, 10, 10);
  f.graph->Draw(true);
  f.Set("Scale:XScale", "2");
  EXPECT_EQ(f.Set("Scale:XStart", "9"), 0);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, 8);  // stays inside the data
  f.Set("Scale:XStart", "-3");
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, 0);
}

TEST(XyTimeSettings, AutoAndFullScale) {
  XyFixture f;
  f.Header(1, 3, 1, 10, 10);
  f.Points(1, {0.3, 4, 7.9}, {1, 2, 3});
  f.graph->Draw(true);
  EXPECT_EQ(f.Set("Scale:AutoXScale", ""), 0);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXScale, 10);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, -1);
  EXPECT_EQ(f.Set("Scale:FullXScale", ""), 0);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, 0);
  // In XY mode AutoScale leaves X alone and fits Y.
  f.Set("Marker:Operation", "XY");
  f.Set("Scale:XScale", "5");
  const XyView before = f.graph->View();
  EXPECT_EQ(f.Set("Scale:AutoScale", ""), 0);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXScale, before.areaXScale);
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, before.areaXStart);
  EXPECT_DOUBLE_EQ(f.graph->View().areaYScale, 2);  // 1..3: scale 2, start 1
  EXPECT_DOUBLE_EQ(f.graph->View().areaYStart, 1);
}

TEST(XyTimeSettings, MarkersOnOffAndActive) {
  XyFixture f;
  f.Set("Marker1", "On");
  f.Set("Marker2", "On");
  EXPECT_EQ(f.graph->ActiveMarker(), 1);
  f.echoes.clear();
  f.Set("Marker1", "Off");
  EXPECT_EQ(f.graph->ActiveMarker(), 2);
  EXPECT_TRUE(Echoed(f, "Marker:Active", "2"));
  f.Set("Marker2", "Off");
  EXPECT_EQ(f.graph->ActiveMarker(), 0);
  EXPECT_TRUE(Echoed(f, "Marker:Active", "0"));
  EXPECT_EQ(f.Set("Marker", "On"), -200);
  EXPECT_EQ(f.Set("Marker:T", "1"), -200);
  std::string value;
  EXPECT_EQ(f.graph->GetMenuValue("Marker:X", value), -200);
}

TEST(XyTimeSettings, StepKeysGoToTheMarkerTrace) {
  XyFixture f;
  f.Set("Marker1", "On");
  f.Set("Marker1:Trace", "2");
  f.echoes.clear();
  EXPECT_EQ(f.Set("Marker:T:_Step_", "0.5"), 0);
  EXPECT_TRUE(f.echoes.empty());
  EXPECT_EQ(f.graph->Settings().Value("Trace2:Marker1:T:_Step_"), "0.5");
  EXPECT_EQ(f.Get("Marker:T:_Step_"), "0.5");
  EXPECT_EQ(f.Get("Marker1:T:_Step_"), "0.5");
}

TEST(XyTimeSettings, MarkerPlacementInTxyMode) {
  XyFixture f;
  f.Header(1, 100, 10);
  std::vector<double> x(100), y(100);
  for (int i = 0; i < 100; ++i) {
    x[size_t(i)] = i * 0.1;
    y[size_t(i)] = i * 0.05;
  }
  f.Points(1, x, y);
  f.graph->Draw(true);
  std::vector<std::pair<int, double>> events;
  f.graph->OnMarkerTChange = [&](TTavikXyTime&, int id, int, const std::string&, double t) { events.push_back({id, t}); };
  f.Set("Marker1", "On");
  EXPECT_EQ(f.Set("Marker1:T", "3.04"), 0);
  EXPECT_DOUBLE_EQ(f.graph->MarkerT(1), 3.0);
  EXPECT_DOUBLE_EQ(f.graph->MarkerX(1), x[30]);
  EXPECT_DOUBLE_EQ(f.graph->MarkerY(1), y[30]);
  EXPECT_DOUBLE_EQ(f.graph->MarkerRelT(1), 0.3);
  EXPECT_EQ(f.Get("Marker:T"), "3");
  EXPECT_EQ(f.Get("Marker1:X"), "3");
  ASSERT_EQ(events.size(), 1u);
  // A linked key fires no event.
  f.Set("Link:Marker1:T", "5");
  EXPECT_EQ(events.size(), 1u);
  EXPECT_DOUBLE_EQ(f.graph->MarkerT(1), 5);
  // The delta reference.
  EXPECT_EQ(f.Set("Marker:ResetDelta", ""), 0);
  EXPECT_TRUE(f.graph->DeltaMarker());
  EXPECT_DOUBLE_EQ(f.graph->DeltaT(), 5);
  f.Set("Marker1:T", "2");
  EXPECT_EQ(f.Set("Marker:ToggleDelta", ""), 0);
  EXPECT_DOUBLE_EQ(f.graph->DeltaT(), 2);
  EXPECT_DOUBLE_EQ(f.graph->MarkerT(1), 5);
  EXPECT_EQ(f.Set("Marker:DeltaT", "7.01"), 0);
  EXPECT_DOUBLE_EQ(f.graph->DeltaT(), 7);
  EXPECT_DOUBLE_EQ(f.graph->DeltaX(), x[70]);
  // A new header keeps the marker at the relative place of its last
  // placement (2 of 10; the swap does not move it).
  f.header[0]["TScale"] = "20";
  f.graph->Change(1, true);
  EXPECT_DOUBLE_EQ(f.graph->MarkerT(1), 4);
}

TEST(XyTimeSettings, KnobStepAndViewScrollInXyMode) {
  XyFixture f(200, 100);
  f.Set("Marker:Operation", "XY");
  f.Header(1, 3, 20, 100, 10);
  f.Points(1, {0, 10, 20}, {1, 2, 3});
  f.graph->Draw(true);
  f.Set("Marker1", "On");
  f.Set("Marker1:T", "10");
  EXPECT_DOUBLE_EQ(f.graph->MarkerT(1), 10);
  f.Set("Marker1:T:_BeginScroll_", "");
  EXPECT_EQ(f.Set("Marker1:T", "11"), 0);  // one knob step
  EXPECT_DOUBLE_EQ(f.graph->MarkerT(1), 20);
  f.Set("Marker1:T:_EndScroll_", "");
  f.Set("Marker1:T", "11");  // no scroll: the nearest point
  EXPECT_DOUBLE_EQ(f.graph->MarkerT(1), 10);
  // A point right of the shown range scrolls the view: a tenth of the width to spare.
  f.Header(1, 100, 100, 100, 10);
  std::vector<double> x(100);
  for (int i = 0; i < 100; ++i) x[size_t(i)] = i;
  f.Points(1, x, std::vector<double>(100, 1));
  f.graph->Draw(true);
  f.Set("Scale:XScale", "10");
  f.Set("Scale:XStart", "0");
  f.Set("Marker1:T", "50");
  // The X extent is held at 100 / 8 by its range (100 points: zoom to 8x);
  // x = 50 is pixel 800, clipped 199: d = 601 + 20 pixels = 38.8125.
  EXPECT_DOUBLE_EQ(f.graph->View().areaXScale, 12.5);
  EXPECT_NEAR(f.graph->View().areaXStart, 38.8125, 1e-9);
  EXPECT_GE(f.graph->XToXpFree(50), 0);
  EXPECT_LT(f.graph->XToXpFree(50), 200);
}

TEST(XyTimeHeader, GroupsAreReadOnlyWhenTheyChange) {
  XyFixture f;
  f.Header(1, 10, 1);
  f.header[1] = {{"TNum", "5"}, {"TScale", "1"}, {"XStart", "9"}};
  f.asked.clear();
  f.graph->Change(2, false);
  for (const std::string& key : f.asked) {
    EXPECT_EQ(key.substr(0, 2), "2:");
    EXPECT_EQ(key.find("XStart"), std::string::npos);
    EXPECT_EQ(key.find("YStart"), std::string::npos);
  }
  EXPECT_EQ(f.graph->Trace(2).tNum, 5);
  // Only a format changed: not taken; with the unit it is.
  f.header[0]["XFormat"] = "FLT;0.0";
  f.graph->Change(1, false);
  EXPECT_EQ(f.graph->Axes().xFormat, "ENG;0.###");
  f.header[0]["XUnit"] = "V";
  f.graph->Change(1, false);
  EXPECT_EQ(f.graph->Axes().xFormat, "FLT;0.0");
}

TEST(XyTimeHeader, FormatDefaults) {
  XyFixture f;
  struct Case {
    const char* xUnit;
    const char* xMiddleUnit;
    const char* format;
    const char* labelFormat;
  } cases[] = {{"Hz", "dB", "ENG;0.##########", "ENG;0.######"},
               {"V", "dB", "FLT;0.###", "FLT;0.###"},
               {"PI", "", "FLT;0.###", "FLT;0.###"},
               {"V", "", "ENG;0.###", "ENG;0.###"}};
  for (const Case& c : cases) {
    f.header[0] = {{"TNum", "4"}, {"TScale", "1"}, {"TUnit", "s"}, {"XScale", "1"}, {"XUnit", c.xUnit},
                   {"XMiddleUnit", c.xMiddleUnit}, {"YScale", "1"}, {"YFormat", "INT;0"}};
    f.graph->Change(1, false);
    EXPECT_EQ(f.graph->Axes().xFormat, c.format) << c.xUnit;
    EXPECT_EQ(f.graph->Axes().xLabelFormat, c.labelFormat) << c.xUnit;
  }
  EXPECT_EQ(f.graph->Trace(1).tFormat, "ENG;0.##########");
  EXPECT_EQ(f.graph->Axes().yShortFormat, "INT;0");
  f.header[0]["YFormat"] = "ENG;0.##########";
  f.header[0]["YUnit"] = "A";
  f.graph->Change(1, false);
  EXPECT_EQ(f.graph->Axes().yShortFormat, "ENG;0.###");
}

TEST(XyTimeHeader, NoScaleOnTraceTwoEmptiesTraceOne) {
  XyFixture f;
  f.Header(1, 10, 1);
  bool changed = false;
  f.graph->OnChange = [&](TTavikXyTime&) { changed = true; };
  f.header[1] = {{"TNum", "5"}, {"TScale", "0"}};
  f.graph->Change(2, false);
  EXPECT_FALSE(changed);
  EXPECT_EQ(f.graph->Trace(1).tNum, 0);
  EXPECT_EQ(f.graph->Settings().Value("Scale:XStart:_Range_"), "ENG,0,0");
  EXPECT_EQ(f.graph->Settings().Value("Trace1:Marker2:T:_Range_"), "ENG,0,0");
  f.graph->Change(3, false);  // no such trace: nothing
  EXPECT_FALSE(changed);
}

}  // namespace
}  // namespace tavik::graphs::testing
