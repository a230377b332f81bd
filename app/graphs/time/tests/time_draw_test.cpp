// The time graph's drawing, readout, axis labels and mouse.

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "graphs/pixel_copy.h"
#include "time_fixture.h"

namespace tavik::graphs::testing {
namespace {

TEST(TimeDraw, EmptyAxisDrawsBackgroundAndFrameOnly) {
  TimeFixture f(100, 80);
  int events = 0;
  f.graph->OnDrawMask = [&](TTavikTime&, ui::TCanvas&) { ++events; };
  f.graph->OnDraw = [&](TTavikTime&, ui::TCanvas&) { ++events; };
  f.graph->Draw(true);
  EXPECT_EQ(events, 0);
  const QImage& out = f.graph->OutputBitmap();
  EXPECT_EQ(out.pixel(0, 0), QColor(0x80, 0x80, 0x80).rgb());   // gray frame on black
  EXPECT_EQ(out.pixel(50, 40), QColor(0, 0, 0).rgb());
  EXPECT_EQ(f.graph->LabelText("LabelXL"), "");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerTitle"), "");
}

TEST(TimeDraw, DrawEventsGetTheWorkBitmapAndTheirCanvasIsRestored) {
  TimeFixture f(100, 80);
  f.graph->OnDraw = [](TTavikTime&, ui::TCanvas& c) {
    c.brush.color = ui::clRed;
    c.FillRect(QRect(10, 10, 5, 5));
  };
  f.Header(100);
  EXPECT_EQ(f.graph->WorkBitmap().pixel(12, 12), QColor(255, 0, 0).rgb());
  EXPECT_EQ(f.graph->OutputBitmap().pixel(12, 12), QColor(255, 0, 0).rgb());
  EXPECT_EQ(f.graph->GridBitmap().pixel(12, 12), QColor(0, 0, 0).rgb());
  // The brush the handler changed is back: a grid fill is black again.
  f.graph->Draw(true);
  EXPECT_EQ(f.graph->GridBitmap().pixel(12, 12), QColor(0, 0, 0).rgb());
}

TEST(TimeDraw, BlockDrawInsideRollFiresOnRoll) {
  TimeFixture f(100, 80);
  f.Header(100);
  std::vector<std::pair<std::string, int>> calls;
  f.graph->OnRoll = [&](TTavikTime& g, ui::TCanvas&) { calls.emplace_back("Roll", g.GetReason()); };
  f.graph->OnBlock = [&](TTavikTime& g, ui::TCanvas&) { calls.emplace_back("Block", g.GetReason()); };
  f.graph->BlockDraw();
  f.graph->Roll();
  f.graph->OnRoll = [&](TTavikTime& g, ui::TCanvas&) {
    calls.emplace_back("Roll", g.GetReason());
    if (calls.size() < 4) g.BlockDraw();
  };
  f.graph->Roll();
  const std::vector<std::pair<std::string, int>> expected = {
      {"Block", REASON_BLOCK}, {"Roll", REASON_ROLL}, {"Roll", REASON_ROLL}, {"Roll", REASON_ROLL}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(f.graph->GetReason(), REASON_NONE);
}

TEST(TimeDraw, ReadoutTitlesForTheThreeCases) {
  TimeFixture f(500, 100);
  f.Header(1000);
  f.graph->SetMenuValue("Marker1", "On");
  f.graph->SetMenuValue("Marker1:T", "0.2");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerTitle"), " Marker: ");
  EXPECT_EQ(f.graph->LabelText("LabelDeltaTitle"), "");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerTitle2"), "");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerT"), "200 ms");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerX"), "200 mV");

  f.graph->SetMenuValue("Marker2", "On");
  f.graph->SetMenuValue("Marker:Active", "2");
  f.graph->SetMenuValue("Marker2:T", "0.5");
  EXPECT_EQ(f.graph->LabelText("LabelDeltaTitle"), " D");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerTitle"), "1-2: ");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerT"), "-300 ms");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerTitle2"), " Marker: ");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerT2"), "500 ms");

  f.graph->SetMenuValue("Marker:Active", "1");
  f.graph->SetMenuValue("Marker:DeltaMarker", "On");
  EXPECT_EQ(f.graph->LabelText("LabelDeltaTitle"), " D");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerTitle"), "1-R: ");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerTitle2"), " Ref: ");
}

TEST(TimeDraw, ReadoutTextsAndColourComeFromTheScript) {
  TimeFixture f(300, 100);
  f.Header(1000);
  int askedIndex = -1;
  f.graph->OnSetMarkerTextColor = [&](TTavikTime&, int markerTn, std::string& color) {
    askedIndex = markerTn;
    color = "Red";
  };
  f.graph->OnDrawMarkerText = [](TTavikTime&, const std::string&, std::string& t1, std::string&, std::string&,
                                 const std::string&, std::string&, std::string&, std::string&) { t1 = "now"; };
  f.graph->SetMenuValue("Marker1", "On");
  f.graph->SetMenuValue("Marker1:T", "0.25");
  EXPECT_EQ(askedIndex, 250);
  EXPECT_EQ(f.graph->LabelText("LabelMarkerT"), "now");
  EXPECT_EQ(f.graph->Label("LabelMarkerT")->Font().color, ui::clRed);
}

TEST(TimeDraw, SecondReadoutColumnFromWidth454) {
  for (int width : {453, 454}) {
    TimeFixture f(100, 100);
    f.graph->SetBounds(0, 0, width, 200);
    EXPECT_EQ(f.graph->PanelMarker()->Width(), width);
    EXPECT_EQ(f.graph->Label("LabelMarkerT2")->Visible(), width == 454) << width;
  }
}

TEST(TimeDraw, MiddleYLabelsNeedAGapOf30Pixels) {
  TimeFixture f(100, 100);
  f.graph->SetBounds(0, 0, 200, 45 + 15 + 200);
  EXPECT_TRUE(f.graph->PanelYM()->Visible());
  f.graph->SetBounds(0, 0, 200, 45 + 15 + 40);
  EXPECT_FALSE(f.graph->PanelYM()->Visible());
}

// The Y labels are one line of their font high from the first layout on,
// before any readout has sized the marker title they take their height from.
TEST(TimeDraw, YLabelsAreOneLineOfTheirFontHigh) {
  TimeFixture f(100, 100);
  for (const char* name : {"LabelYT", "LabelYTU", "LabelYB", "LabelYBU", "LabelYM", "LabelYMU"}) {
    const ui::TLabel* label = f.graph->Label(name);
    EXPECT_EQ(label->Height(), QFontMetrics(ui::ToQFont(label->Font())).height()) << name;
  }
}

TEST(TimeDraw, CenterAndSpanXLabels) {
  TimeFixture f(400, 100);
  f.Header(100);
  f.header[{1, "YLeftLabel"}] = "Center";
  f.header[{1, "YRightLabel"}] = "Span";
  f.graph->Change();
  EXPECT_EQ(f.graph->LabelText("LabelXL"), "Center: 0 V");
  EXPECT_EQ(f.graph->LabelText("LabelXR"), "Span: 2 V");
  f.Resize(60, 100);  // too narrow for the captions
  EXPECT_EQ(f.graph->LabelText("LabelXL"), "0 V");
  EXPECT_EQ(f.graph->LabelText("LabelXR"), "2 V");
}

TEST(TimeDraw, YLabelsMoveThePrefixIntoTheUnit) {
  TimeFixture f(200, 200);
  f.Header(100);
  f.header[{2, "YStart"}] = "1500";
  f.header[{2, "YScale"}] = "1000";
  f.header[{2, "YUnit"}] = "V";
  f.graph->Change();
  EXPECT_EQ(f.graph->LabelText("LabelYB"), "1.5");
  EXPECT_EQ(f.graph->LabelText("LabelYBU"), "kV");
  EXPECT_EQ(f.graph->LabelText("LabelYM"), "100");
  EXPECT_EQ(f.graph->LabelText("LabelYMU"), "V/");
  EXPECT_EQ(f.graph->LabelText("LabelYT"), "2.5");
  EXPECT_EQ(f.graph->LabelText("LabelYTU"), "kV");
}

TEST(TimeDraw, ResizeRereadsTheTimeAxis) {
  TimeFixture f(200, 100);
  f.Header(100);
  f.header[{1, "XNum"}] = "200";
  std::string width;
  f.Resize(300, 100);
  EXPECT_EQ(f.graph->Time().tNum, 200);
  f.graph->GetMenuValue("PixelWidth", width);
  EXPECT_EQ(width, "300");
}

TEST(TimeDraw, MarkerIconsAndDeltaCrossAreErasedFromTheWorkBitmap) {
  TimeFixture f(200, 200);
  f.x = [](int n, int) { return -1 + n * 0.02; };  // columns 0, 2, ... over 100 samples
  f.y = [](int n, int) { return n * 0.1; };
  f.Header(100);
  f.graph->SetMenuValue("Marker1", "On");
  f.graph->SetMenuValue("Marker1:T", "0.5");
  const QPoint at = f.graph->GetMarkerPos(1);
  EXPECT_EQ(at, QPoint(100, 99));
  const QImage& out = f.graph->OutputBitmap();
  EXPECT_EQ(out.pixel(at.x() + 6, at.y()), QColor(255, 0, 255).rgb());  // magenta square edge
  EXPECT_EQ(out.pixel(at), QColor(0, 0, 0).rgb());                     // transparent centre
  f.graph->SetMenuValue("Marker:DeltaMarker", "On");
  EXPECT_EQ(out.pixel(at.x(), 5), QColor(255, 255, 255).rgb());        // delta cross, white on black
  f.graph->SetMenuValue("Marker:DeltaMarker", "Off");
  f.graph->SetMenuValue("Marker1:T", "0.1");
  EXPECT_EQ(out.pixel(at.x() + 6, at.y()), QColor(0, 0, 0).rgb());
  EXPECT_EQ(out.pixel(at.x(), 5), QColor(0, 0, 0).rgb());
}

TEST(TimeDraw, RightClickTogglesTheDeltaMarker) {
  TimeFixture f(200, 200);
  f.Header(100);
  std::vector<QPoint> asked;
  f.graph->OnSetMarkerPosition = [&](TTavikTime&, int x, int y) { asked.emplace_back(x, y); };
  f.graph->GraphMouseDown(MouseButton::Right, false, 5, 5);
  EXPECT_TRUE(f.graph->MarkerOn(1));
  EXPECT_TRUE(f.graph->DeltaOn());
  f.graph->GraphMouseDown(MouseButton::Right, false, 5, 5);
  EXPECT_FALSE(f.graph->DeltaOn());
  f.graph->GraphMouseDown(MouseButton::Left, true, 7, 8);
  f.graph->GraphMouseDown(MouseButton::Left, false, 7, 8);
  f.graph->GraphMouseMove(true, 9, 10);
  f.graph->GraphMouseMove(false, 11, 12);
  EXPECT_EQ(asked, (std::vector<QPoint>{{7, 8}, {9, 10}}));
}


TEST(TimeDraw, SquarePlotLabelsBothAxesFromTheYRange) {
  TimeFixture f(300, 200);
  f.Header(100);
  f.graph->SetMenuValue("Scale:Square", "On");
  f.graph->BeginUpdate();
  f.graph->EndUpdate();  // the labels follow at EndUpdate
  EXPECT_EQ(f.graph->LabelText("LabelXL"), "0 V");
  EXPECT_EQ(f.graph->LabelText("LabelXR"), "15 V");  // Y range stretched by 300 / 200
  EXPECT_EQ(f.graph->LabelText("LabelYT"), "10");
  EXPECT_EQ(f.graph->LabelText("LabelYTU"), "A");
  EXPECT_EQ(f.graph->LabelText("LabelYM"), "");
  f.Resize(200, 400);
  EXPECT_EQ(f.graph->LabelText("LabelXR"), "10 V");
  EXPECT_EQ(f.graph->LabelText("LabelYT"), "20");  // stretched by 400 / 200
}

TEST(TimeDraw, PropertiesByTheirScriptNames) {
  TimeFixture f(300, 200);
  f.Header(100);
  f.graph->SetMenuValue("BackgroundColor", "White");
  f.graph->SetMenuValue("Marker2", "On");
  f.graph->SetMenuValue("Marker2:T", "0.5");
  struct Case {
    const char* name;
    TTavikTime::PropertyValue value;
  };
  const Case cases[] = {
      {"TNum", int32_t(100)},         {"TScale", 1.0},           {"XStart", -1.0},
      {"YScale", 10.0},               {"TUnit", std::string("s")}, {"YUnit", std::string("A")},
      {"ActiveMarker", int32_t(2)},   {"MarkerT", 0.5},          {"MarkerT2", 0.5},
      {"MarkerY", 0.5},               {"BackgroundColor", std::string("White")},
      {"MarkerPosX", int32_t(f.graph->GetMarkerPos(2).x())},
  };
  for (const Case& c : cases) {
    TTavikTime::PropertyValue value;
    ASSERT_TRUE(f.graph->GetProperty(c.name, value)) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  TTavikTime::PropertyValue value;
  EXPECT_FALSE(f.graph->GetProperty("NoSuchProperty", value));
  EXPECT_EQ(f.graph->TraceColor(), ui::clLime);
  EXPECT_EQ(f.graph->Trace2Color(), ui::clMaroon);
  EXPECT_EQ(f.graph->OutputBitmap().pixel(150, 10), QColor(255, 255, 255).rgb());
}

}  // namespace
}  // namespace tavik::graphs::testing
