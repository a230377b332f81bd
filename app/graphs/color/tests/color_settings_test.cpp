/*
 * Checks the settings table of the spectrogram and the markers driven by it. SetMenuValue takes a
 * key and a text, limits or rejects the value, stores it and updates the view; the tests read the
 * stored text back with GetMenuValue and the effect from View() and the marker getters. The
 * fixture's header supplies the size of the data and needs Open() or Change() to take effect. Its
 * records of fetches show which changes cause new data to be read.
 */
#include <gtest/gtest.h>

#include "color_fixture.h"
#include "graphs/reasons.h"

namespace tavik::graphs {
namespace {

using testing::ColorFixture;

// Reads a setting as text. The return code is dropped, so a test that cares about it calls
// GetMenuValue itself.
std::string Value(TTavikColor& g, const std::string& key) {
  std::string value;
  g.GetMenuValue(key, value);
  return value;
}

// The position of entries is part of what is checked, not just their content: a range precedes its
// value, and the step and unit entries follow it.
TEST(ColorSettingsTest, DefaultTableInItsOrder) {
  ColorFixture f(100, 40);
  const TMyStringList& s = f.graph->Settings();
  ASSERT_GE(s.Count(), 8);
  EXPECT_EQ(s.Get(0), "BorderColor:_Items_=None,Aqua,Black,Blue,DkGray,Fuchsia,Gray,Green,Lime,"
                          "LtGray,Maroon,Navy,Olive,Purple,Red,Silver,Teal,White,Yellow");
  EXPECT_EQ(s.Get(1), "BorderColor=None");
  int zGap = s.IndexOfName("ZGap");
  ASSERT_GT(zGap, 0);
  EXPECT_EQ(s.Get(zGap - 1), "ZGap:_Range_=INT,1,20");
  EXPECT_EQ(s.Get(zGap + 1), "ZGap:_Step_:_Range_=INT,1,10");
  EXPECT_EQ(s.Get(zGap + 3), "ZGap:_Unit_=pixel");
  EXPECT_EQ(s.IndexOfName("Monochrome"), s.IndexOfName("Marker:SearchSeparation:_Unit_") + 2);
  EXPECT_EQ(Value(*f.graph, "Scale:ZSize"), "0") << "no rows of frames while the graph is empty";
}

TEST(ColorSettingsTest, BorderColorShowsTheFrame) {
  ColorFixture f(100, 40);
  std::vector<std::string> reported;
  f.graph->OnChangeMenuValue = [&](TTavikGraph&, const std::string& name, const std::string& value) {
    reported.push_back(name + "=" + value);
  };
  // The name matches without regard to case and is stored in the spelling of the items list.
  // DkGray and Gray stand for the same pen colour here.
  EXPECT_EQ(f.graph->SetMenuValue("BorderColor", "dkgray"), kMenuDone);
  EXPECT_EQ(Value(*f.graph, "BorderColor"), "DkGray");
  EXPECT_EQ(f.graph->ShapeGraph()->pen.color, ui::clGray);
  EXPECT_FALSE(f.graph->ShapeGraph()->isHidden());
  EXPECT_EQ(f.graph->SetMenuValue("BorderColor", "None"), kMenuDone);
  EXPECT_TRUE(f.graph->ShapeGraph()->isHidden());
  // A name outside the items list is refused, yet the attempt is still reported with the refused
  // text. The stored value stays at None.
  EXPECT_EQ(f.graph->SetMenuValue("BorderColor", "Pink"), -220);
  EXPECT_EQ(reported.back(), "BorderColor=Pink");
  EXPECT_EQ(Value(*f.graph, "BorderColor"), "None");
}

TEST(ColorSettingsTest, ClampsAndRewrites) {
  ColorFixture f(100, 40);
  f.Header(100, 100);
  struct Case {
    const char* key;
    const char* value;
    const char* stored;
  };
  // The cases share one graph, so their order matters: XScale 20 must be set before XStart, whose
  // upper limit is then 100 - 20 = 80. ZStart ends at -99, the oldest of 100 frames.
  const Case cases[] = {
      {"ZGap", "25", "20"},          {"ZGap", "0", "1"},
      {"Scale:ZStart", "-150", "-99"}, {"Scale:ZStart", "5", "0"},
      {"Scale:XScale", "20", "20"},  {"Scale:XStart", "95", "80"},
      {"Scale:XStart", "-5", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.graph->SetMenuValue(c.key, c.value), kMenuDone) << c.key << "=" << c.value;
    EXPECT_EQ(Value(*f.graph, c.key), c.stored) << c.key << "=" << c.value;
  }
  f.graph->SetMenuValue("Scale:XStart", "95");
  // The ratio follows the limited start, not the requested one: 80 of 100 is 0.8.
  EXPECT_EQ(Value(*f.graph, "Scale:XStart:Ratio"), "0.8");
  f.graph->SetMenuValue("Scale:XScale:Ratio", "0.5");
  EXPECT_DOUBLE_EQ(f.graph->View().areaXScale, 50);
  EXPECT_EQ(f.graph->SetMenuValue("NoSuchKey", "1"), kMenuUnknownKey);
}

TEST(ColorSettingsTest, YScaleKeepsItsBase) {
  struct Case {
    const char* base;
    double start;
  };
  // The shown range starts as -100 to 0. Halving it keeps the named point in place: Stop holds 0
  // and starts at -50, Center holds -50 and starts at -75, Start holds -100. Each case needs a new
  // graph, because the one before has already changed the range.
  for (const Case& c : {Case{"Stop", -50}, Case{"Center", -75}, Case{"Start", -100}}) {
    ColorFixture f(100, 40);
    f.header = {{"XNum", "100"}, {"XScale", "100"}, {"YScale", "100"}, {"YStart", "-100"}, {"ZNum", "10"}};
    f.graph->Open();
    ASSERT_DOUBLE_EQ(f.graph->View().areaYStart, -100);
    f.graph->SetMenuValue("Scale:YScale:Base", c.base);
    // Opening the graph has fetched rows, so the record is emptied before the change under test.
    f.fetches.clear();
    f.graph->SetMenuValue("Scale:YScale", "50");
    EXPECT_DOUBLE_EQ(f.graph->View().areaYStart, c.start) << c.base;
    EXPECT_TRUE(f.fetches.empty()) << "the palette changes, no row is fetched";
  }
  ColorFixture f(100, 40);
  f.header = {{"XNum", "100"}, {"XScale", "100"}, {"YScale", "100"}, {"YStart", "-100"}, {"ZNum", "10"}};
  f.graph->Open();
  f.graph->SetMenuValue("Scale:YScale", "150");
  f.graph->SetMenuValue("Scale:YStart", "0");
  // The upper limit is -100 + 2 * 100 = 100, and a shown scale of 150 below it leaves -50 as the
  // highest start.
  EXPECT_DOUBLE_EQ(f.graph->View().areaYStart, -50) << "the plot may not reach above YStart + 2 YScale";
}

TEST(ColorSettingsTest, ZSizeSpreadsFramesOverTheRows) {
  ColorFixture f(100, 100);
  f.Header(100, 1000);
  f.graph->SetMenuValue("ZGap", "3");
  // The top row's number, counted from 0 at the bottom, is what the size is divided by.
  ASSERT_EQ(f.graph->TopRow(), 33);
  EXPECT_EQ(f.graph->SetMenuValue("Scale:ZSize", "100"), kMenuDone);
  EXPECT_EQ(f.graph->View().zScale, 4) << "100 / 33 rounds to 3, which covers only 99 frames";
  // The size is rewritten to what is really covered, 33 * 4 = 132 frames.
  EXPECT_EQ(Value(*f.graph, "Scale:ZSize"), "132");
  EXPECT_EQ(Value(*f.graph, "Scale:ZScale:Retain"), "4");

  ColorFixture one(100, 1);
  one.Header(100, 1000);
  // With a top row of 0 there is nothing to spread the frames over, so the key is refused and the
  // scale keeps its value.
  ASSERT_EQ(one.graph->TopRow(), 0);
  const std::string before = Value(*one.graph, "Scale:ZScale");
  EXPECT_EQ(one.graph->SetMenuValue("Scale:ZSize", "100"), kMenuNotAvailable) << "a one-row plot";
  EXPECT_EQ(Value(*one.graph, "Scale:ZScale"), before);
}

TEST(ColorSettingsTest, NewZNumAppliesTheRetainedView) {
  ColorFixture f(100, 40);
  f.Header(100, 100);
  EXPECT_EQ(f.graph->View().zScale, 1);
  EXPECT_EQ(f.graph->View().zStart, 0);
  // The retained values wait in the table until a header with another ZNum arrives; they then
  // become the scale and start of the view.
  f.graph->SetMenuValue("Scale:ZScale:Retain", "4");
  f.graph->SetMenuValue("Scale:ZStart:Retain", "-8");
  f.header["ZNum"] = "200";
  f.graph->Change();
  EXPECT_EQ(f.graph->View().zScale, 4);
  EXPECT_EQ(f.graph->View().zStart, -8);
}

TEST(ColorSettingsTest, ZRangesCountRowsOfSubFrames) {
  ColorFixture f(100, 40);
  // Four sub-frames of 25 points fill the 100 columns of a row, so 10 frames need three rows,
  // numbered 0 to -2. The ranges count these rows, not the frames.
  f.Header(25, 10, 4);
  for (const char* key : {"Scale:ZStart:_Range_", "Marker1:Z:_Range_", "Marker2:Z:_Range_"})
    EXPECT_EQ(Value(*f.graph, key), "INT,-2,0") << key;
  // The entry is erased first because emplace leaves an existing key unchanged. With no frames,
  // the range must shrink to the single value 0.
  f.header.erase("ZNum");
  f.header.emplace("ZNum", "0");
  f.graph->Change();
  EXPECT_EQ(Value(*f.graph, "Scale:ZStart:_Range_"), "INT,0,0");
}

TEST(ColorSettingsTest, MarkerStepEntriesLiveUnderMarkerOne) {
  ColorFixture f(100, 40);
  std::vector<std::string> reported;
  f.graph->OnChangeMenuValue = [&](TTavikGraph&, const std::string& name, const std::string&) {
    reported.push_back(name);
  };
  EXPECT_EQ(f.graph->SetMenuValue("Marker:X:_Step_", "1k"), kMenuDone);
  EXPECT_EQ(f.graph->SetMenuValue("Marker:DeltaZ:_Scroll_", "3"), kMenuDone);
  EXPECT_TRUE(reported.empty()) << "step entries are written without a report";
  // Both markers and the delta reference share one set of step entries: what is written for
  // Marker:X is read for marker 2, and the scroll step of DeltaZ is found under Marker1:Z.
  EXPECT_EQ(Value(*f.graph, "Marker2:X:_Step_"), "1k");
  EXPECT_EQ(f.graph->Settings().Value("Marker1:Z:_Scroll_"), "3");
  EXPECT_EQ(Value(*f.graph, "Marker:DeltaZ:_Scroll_"), "3");
  EXPECT_EQ(Value(*f.graph, "Marker2:_Items_"), "Off,On");
}

TEST(ColorSettingsTest, WheelScrollsFourRows) {
  ColorFixture f(100, 40);
  f.Header(100, 200);
  f.graph->SetMenuValue("Scale:ZScale", "2");
  f.graph->SetMenuValue("Scale:ZStart", "-10");
  bool handled = false;
  f.graph->GraphMouseWheel(120, handled);
  EXPECT_TRUE(handled);
  // Four rows of two frames each are 8 frames, so -10 becomes -18. Two turns back give -2, and a
  // third would pass 0.
  EXPECT_EQ(f.graph->View().zStart, -18);
  f.graph->GraphMouseWheel(-120, handled);
  f.graph->GraphMouseWheel(-120, handled);
  EXPECT_EQ(f.graph->View().zStart, -2);
  f.graph->GraphMouseWheel(-120, handled);
  EXPECT_EQ(f.graph->View().zStart, 0) << "limited to the newest frame";
}

TEST(ColorSettingsTest, AutoYScaleFitsTheRow) {
  ColorFixture f(100, 40);
  f.header = {{"XNum", "100"}, {"XScale", "100"}, {"YScale", "100"}, {"YStart", "-100"}, {"ZNum", "10"}};
  f.graph->Open();
  f.graph->OnGetMinMax = [](TTavikColor&, int, int, int, int&, int&, double& min, double& max) {
    min = -87;
    max = -23;
  };
  EXPECT_EQ(f.graph->SetMenuValue("Scale:AutoYScale", ""), kMenuDone);
  // The fitted range of -110 to -10 encloses the row's extremes of -87 and -23. Its start may lie
  // below the header's YStart of -100.
  EXPECT_DOUBLE_EQ(f.graph->View().areaYScale, 100);
  EXPECT_DOUBLE_EQ(f.graph->View().areaYStart, -110);
}

TEST(ColorSettingsTest, EmptyGraphAnswersNotAvailable) {
  ColorFixture f(100, 40);
  // The fixture's header is left unfilled, so the graph opens without points.
  f.graph->Open();
  EXPECT_EQ(f.graph->Header().xNum, 0);
  for (const char* key : {"Scale:XStart", "Scale:XScale", "Scale:YStart", "Scale:ZStart", "Scale:AutoYScale"})
    EXPECT_EQ(f.graph->SetMenuValue(key, "1"), kMenuNotAvailable) << key;
  // Index 10 is the background entry of the palette.
  EXPECT_EQ(f.graph->ImageBitmap().pixelIndex(5, 5), 10) << "only the background is shown";
}

}  // namespace
}  // namespace tavik::graphs

namespace tavik::graphs {
namespace {

// Without an active marker, the keys that follow it have nothing to answer with: the text stays
// empty and the code says so.
TEST(ColorMarkerTest, DefaultsLeaveNoMarkerActive) {
  testing::ColorFixture f(100, 40);
  EXPECT_EQ(f.graph->ActiveMarker(), 0);
  EXPECT_FALSE(f.graph->MarkerOn(1));
  std::string value;
  EXPECT_EQ(f.graph->GetMenuValue("Marker:Y", value), kMenuNotAvailable);
  EXPECT_EQ(value, "");
}

TEST(ColorMarkerTest, ZOutsideTheRowsScrollsTheView) {
  testing::ColorFixture f(100, 40);
  f.Header(100, 1000);
  int zEvents = 0;
  // Adding the marker's number shows both how often the event came and for which marker: a sum of
  // 1 is one event from marker 1.
  f.graph->OnMarkerZChange = [&](TTavikColor&, int id) { zEvents += id; };
  f.graph->SetMenuValue("Marker1", "On");
  EXPECT_EQ(f.graph->ActiveMarker(), 1);

  EXPECT_EQ(f.graph->SetMenuValue("Link:Marker1:Z", "-200"), kMenuDone);
  EXPECT_EQ(f.graph->View().zStart, 0) << "a linked change never scrolls";
  EXPECT_EQ(zEvents, 0);
  EXPECT_EQ(f.graph->GetMarkerZ(1), -200);

  // Puts the marker back through the linked key, which neither scrolls nor raises an event, so
  // that the same target is a real change for the plain key.
  f.graph->SetMenuValue("Link:Marker1:Z", "0");
  f.stampFetches.clear();
  EXPECT_EQ(f.graph->SetMenuValue("Marker1:Z", "-200"), kMenuDone);
  // The view scrolls just far enough: with 40 rows the top one shows -161 - 39 = -200.
  EXPECT_EQ(f.graph->View().zStart, -161);
  EXPECT_EQ(f.graph->GetMarkerZ(1), -200);
  EXPECT_EQ(zEvents, 1);
  // The marker's time comes from a separate fetch for its new frame, made with the time stamp
  // reason.
  ASSERT_FALSE(f.stampFetches.empty());
  EXPECT_EQ(f.stampFetches.back().z, -200);
  EXPECT_EQ(f.stampFetches.back().reason, REASON_TIMESTAMP);
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerT(1), 1200);
  std::string value;
  f.graph->GetMenuValue("Marker:Z", value);
  EXPECT_EQ(value, "-200");
}

TEST(ColorMarkerTest, XIsSnappedAndPulledIntoThePlot) {
  testing::ColorFixture f(100, 40);
  f.Header(1000, 100);
  f.graph->SetMenuValue("Scale:XScale", "100");
  // The plot now shows X 200 to 300.
  f.graph->SetMenuValue("Scale:XStart", "200");
  f.graph->SetMenuValue("Marker2", "On");
  int xEvents = 0;
  f.graph->OnMarkerXChange = [&](TTavikColor&, int id) { xEvents += id; };
  EXPECT_EQ(f.graph->SetMenuValue("Marker2:X", "250.4"), kMenuDone);
  // The data has one point per unit of X, so 250.4 snaps to the point at 250.
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerX(2), 250);
  EXPECT_EQ(xEvents, 2);
  // From inside the plot to the right of it: the view scrolls after it.
  f.graph->SetMenuValue("Marker2:X", "500");
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerX(2), 500);
  // The marker keeps the requested X and the view moves instead. A start above 400 and up to 500
  // keeps 500 inside a plot 100 wide.
  EXPECT_GT(f.graph->View().areaXStart, 400);
  EXPECT_LE(f.graph->View().areaXStart, 500);
}

TEST(ColorMarkerTest, DeltaKeysFollowTheActiveMarker) {
  testing::ColorFixture f(100, 40);
  f.Header(100, 100);
  f.graph->OnGetMinMax = [](TTavikColor&, int z, int n0, int, int&, int&, double&, double& max) {
    max = n0 + 0.25 * z;
  };
  EXPECT_EQ(f.graph->SetMenuValue("Marker:DeltaMarker", "On"), kMenuNotAvailable) << "no marker active";
  EXPECT_EQ(f.graph->SetMenuValue("Marker:ResetDelta", ""), kMenuNotAvailable);
  f.graph->SetMenuValue("Marker1", "On");
  f.graph->SetMenuValue("Marker1:X", "30");
  f.graph->SetMenuValue("Marker1:Z", "-4");
  // The level is read at the marker's own index and frame: 30 + 0.25 * -4 = 29.
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerY(1), 29);
  // Copies the marker into the reference and switches the delta mode on.
  EXPECT_EQ(f.graph->SetMenuValue("Marker:ResetDelta", ""), kMenuDone);
  EXPECT_TRUE(f.graph->DeltaMode());
  EXPECT_DOUBLE_EQ(f.graph->DeltaX(), 30);
  EXPECT_EQ(f.graph->DeltaZ(), -4);
  f.graph->SetMenuValue("Marker1:X", "60");
  f.graph->SetMenuValue("Marker1:Z", "-8");
  // Marker and reference change places: the marker returns to 30 and -4, and the reference takes
  // 60 and -8.
  EXPECT_EQ(f.graph->SetMenuValue("Marker:ToggleDelta", ""), kMenuDone);
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerX(1), 30);
  EXPECT_EQ(f.graph->GetMarkerZ(1), -4);
  EXPECT_DOUBLE_EQ(f.graph->DeltaX(), 60);
  EXPECT_EQ(f.graph->DeltaZ(), -8);
  f.graph->SetMenuValue("Marker1", "Off");
  EXPECT_EQ(f.graph->ActiveMarker(), 0);
  EXPECT_EQ(f.graph->SetMenuValue("Marker:X", "10"), kMenuNotAvailable);
  EXPECT_EQ(f.graph->SetMenuValue("Marker3", "On"), kMenuUnknownKey);
}

TEST(ColorMarkerTest, NewZNumPullsMarkersBack) {
  testing::ColorFixture f(100, 40);
  f.Header(100, 100);
  f.graph->Roll();  // writes the reference's frame range
  f.graph->SetMenuValue("Link:Marker2:Z", "-90");
  f.graph->SetMenuValue("Marker:DeltaZ", "-80");
  ASSERT_EQ(f.graph->DeltaZ(), -80);
  f.header["ZNum"] = "50";
  f.graph->Change();
  // With 50 frames the oldest is -49. Marker and reference lay beyond it and are both pulled to
  // that frame, though marker 2 was not switched on.
  EXPECT_EQ(f.graph->GetMarkerZ(2), -49);
  EXPECT_EQ(f.graph->DeltaZ(), -49);
}

}  // namespace
}  // namespace tavik::graphs
