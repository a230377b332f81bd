#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPointingDevice>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "xytime_fixture.h"

namespace tavik::graphs {
namespace {

using testing::XyFixture;

// Five points T 0..4 s at X 0..4 V, Y 0, 2, .. 8 A; differences of Y in mA.
struct ReadoutFixture : XyFixture {
  ReadoutFixture() {
    header[0] = {{"TNum", "5"},         {"TScale", "5"},        {"TStart", "0"},     {"TStep", "1"},
                 {"TUnit", "s"},        {"TFormat", "FLT;0.00"}, {"XStart", "0"},    {"XScale", "10"},
                 {"XUnit", "V"},        {"XFormat", "FLT;0.00"}, {"YStart", "0"},    {"YScale", "10"},
                 {"YUnit", "A"},        {"YMiddleUnit", "mA"},   {"YFormat", "FLT;0.00"}};
    graph->Change(1, true);
    Points(1, {0, 1, 2, 3, 4}, {0, 2, 4, 6, 8});
    graph->Draw(true);
  }
  std::vector<std::string> Readout() const {
    std::vector<std::string> texts;
    for (const char* name : {"LabelDeltaTitle", "LabelMarkerTitle", "LabelMarkerT", "LabelMarkerX", "LabelMarkerY",
                             "LabelMarkerTitle2", "LabelMarkerT2", "LabelMarkerX2", "LabelMarkerY2"})
      texts.push_back(graph->LabelText(name));
    return texts;
  }
};

TEST(XyTimeReadout, TextsAndTitles) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> keys;
    std::vector<std::string> readout;
  } cases[] = {
      {"one marker",
       {{"Marker1", "On"}, {"Marker1:T", "2"}},
       {"", " Marker: ", "2.00 s", "2.00 V", "4.00 A", "", "", "", ""}},
      {"both markers: 1-2 in the difference units, then the active one",
       {{"Marker1", "On"}, {"Marker1:T", "2"}, {"Marker2", "On"}, {"Marker2:T", "1"}},
       {" D", "1-2: ", "1.00 s", "1.00 V", "2.00 mA", " Marker: ", "2.00 s", "2.00 V", "4.00 A"}},
      {"delta at marker 2",
       {{"Marker2", "On"}, {"Marker2:T", "1"}, {"Marker:DeltaMarker", "On"}, {"Marker2:T", "3"}},
       {" D", "2-R: ", "2.00 s", "2.00 V", "4.00 mA", " Ref: ", "1.00 s", "1.00 V", "2.00 mA"}},
  };
  for (const Case& c : cases) {
    ReadoutFixture f;
    for (const auto& [key, value] : c.keys) ASSERT_EQ(f.Set(key, value), 0) << c.what << " " << key;
    EXPECT_EQ(f.Readout(), c.readout) << c.what;
  }
}

TEST(XyTimeReadout, TheHandlerMayRewriteTheValueTexts) {
  ReadoutFixture f;
  std::vector<std::string> types;
  f.graph->OnDrawMarkerText = [&](TTavikXyTime&, const std::string& type1, std::string& t1, std::string&,
                                  std::string& y1, const std::string& type2, std::string&, std::string&,
                                  std::string& y2) {
    types = {type1, type2};
    t1 = "now";
    y1 = "high";
    y2 = "ignored on an empty line";
  };
  f.Set("Marker1", "On");
  EXPECT_EQ(types, (std::vector<std::string>{"1", ""}));
  EXPECT_EQ(f.graph->LabelText("LabelMarkerT"), "now");
  EXPECT_EQ(f.graph->LabelText("LabelMarkerY"), "high");
}

TEST(XyTimeReadout, ColourFromTheTraceResultAndTheHandler) {
  struct Case {
    int ret;
    const char* background;
    const char* answer;  // of OnSetMarkerTextColor; nullptr: no handler
    ui::TColor colour;  // clNone: the graph's font colour
  } cases[] = {
      {9, "Black", "Lime", ui::clGray},   {9, "White", "Lime", ui::clSilver}, {8, "Black", "Lime", ui::clRed},
      {0, "Black", "Lime", ui::clLime},   {0, "Black", "clAqua", ui::clAqua}, {0, "Black", "no colour", ui::clNone},
  };
  for (const Case& c : cases) {
    ReadoutFixture f;
    f.Set("BackgroundColor", c.background);
    f.points[0].ret = c.ret;
    int askedTn = -1;
    f.graph->OnSetMarkerTextColor = [&](TTavikXyTime&, int tn, std::string& colour) {
      askedTn = tn;
      colour = c.answer;
    };
    f.graph->Draw(true);
    f.Set("Marker1", "On");
    f.Set("Marker1:T", "3");
    const ui::TColor expected = c.colour == ui::clNone ? f.graph->Font().color : c.colour;
    for (const char* label : {"LabelMarkerT", "LabelMarkerTitle", "LabelDeltaTitle2"})
      EXPECT_EQ(f.graph->Label(label)->Font().color, expected) << c.ret << " " << c.answer << " " << label;
    EXPECT_EQ(askedTn, (c.ret & 9) == 0 ? 3 : -1) << "the handler is asked only without both flags";
  }
}

TEST(XyTimeMarkers, IconBeyondTheUpperLeftIsTheCornerArrow) {
  XyFixture f(200, 100);
  f.Header(1, 2, 2);
  f.Points(1, {-5, 5}, {20, 5});
  f.graph->Draw(true);
  const QRgb background = f.graph->OutputBitmap().pixel(1, 1);
  f.Set("Marker1", "On");
  EXPECT_EQ(f.graph->MarkerPos(1), QPoint(5, 5));
  // The corner arrow's cell starts at (-11, -11): its triangle covers (1, 1).
  EXPECT_EQ(f.graph->OutputBitmap().pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
  // The marker moves inside: the arrow is erased and the plain icon drawn
  // with its tip on the point.
  f.Set("Marker1:T", "1");
  EXPECT_EQ(f.graph->MarkerPos(1), QPoint(f.graph->XToXp(5), f.graph->YToYp(5)));
  EXPECT_EQ(f.graph->OutputBitmap().pixel(1, 1), background);
  // Off: nothing of it stays.
  f.Set("Marker1", "Off");
  EXPECT_EQ(f.graph->OutputBitmap(), f.graph->WorkBitmap());
}

TEST(XyTimeMarkers, DeltaLinesFollowTheReference) {
  XyFixture f(200, 100);
  f.Header(1, 5, 5);
  f.Points(1, {0, 2, 4, 6, 8}, {1, 3, 5, 7, 9});
  f.graph->Draw(true);
  f.Set("Marker1", "On");
  f.Set("Marker1:T", "1");
  f.Set("Marker:DeltaMarker", "On");
  f.Set("Marker1:T", "3");
  const QPoint at(f.graph->XToXp(2), f.graph->YToYp(3));
  EXPECT_EQ(f.graph->DeltaPos(), at);
  EXPECT_EQ(f.graph->OutputBitmap().pixel(at.x(), 90) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(f.graph->OutputBitmap().pixel(150, at.y()) & 0xFFFFFF, 0xFFFFFFu);
  f.Set("Marker:DeltaMarker", "Off");
  f.Set("Marker1", "Off");
  EXPECT_EQ(f.graph->OutputBitmap(), f.graph->WorkBitmap());
}

// A point a column (X 0 .. 10 on 200 columns), Y rising to two peaks 30
// columns apart: 5 at X 4.5 and 7 at X 6, with no flat stretch (every Y
// above the bottom of the view, where the column maxima start).
struct PeakFixture : XyFixture {
  PeakFixture() : XyFixture(200, 100) {
    Header(1, 200, 200);
    std::vector<double> x(200), y(200);
    for (int i = 0; i < 200; ++i) {
      x[size_t(i)] = i / 20.0;
      y[size_t(i)] = std::max(5 - 2 * std::abs(x[size_t(i)] - 4.5), 7 - 2 * std::abs(x[size_t(i)] - 6));
    }
    Points(1, x, y);
    graph->Draw(true);
    Set("Marker1", "On");
  }
  double MarkerX() const { return graph->MarkerX(1); }
};

TEST(XyTimePeaks, StepsHighestAndSeparation) {
  PeakFixture f;
  EXPECT_EQ(f.Set("Marker:SearchMax", ""), 0);
  EXPECT_DOUBLE_EQ(f.MarkerX(), 6);
  f.Set("Marker:XPeak", "-1");  // the last peak by column: stays
  EXPECT_DOUBLE_EQ(f.MarkerX(), 6);
  f.Set("Marker:XPeak", "1");
  EXPECT_DOUBLE_EQ(f.MarkerX(), 4.5);
  f.Set("Marker:XPeak", "1");  // the first: stays
  EXPECT_DOUBLE_EQ(f.MarkerX(), 4.5);
  f.Set("Marker:YPeak", "1");  // towards higher peaks
  EXPECT_DOUBLE_EQ(f.MarkerX(), 6);
  f.Set("Marker:YPeak", "-1");
  EXPECT_DOUBLE_EQ(f.MarkerX(), 4.5);
  // 100 % is held at 20 %: 40 columns apart, the lower peak is gone.
  EXPECT_EQ(f.Set("Marker:SearchSeparation", "100"), 0);
  EXPECT_EQ(f.Get("Marker:SearchSeparation"), "20");
  EXPECT_TRUE(f.graph->PeakTableStale());
  f.Set("Marker:XPeak", "");
  EXPECT_DOUBLE_EQ(f.MarkerX(), 6);
  f.Set("Marker:XPeak", "1");
  EXPECT_DOUBLE_EQ(f.MarkerX(), 6);
}

TEST(XyTimePeaks, NeedAnActiveMarkerAndData) {
  XyFixture f;
  f.Set("Marker1", "On");
  EXPECT_EQ(f.Set("Marker:XPeak", "1"), -200);  // no data
  PeakFixture p;
  p.Set("Marker1", "Off");
  EXPECT_EQ(p.Set("Marker:SearchMax", ""), -200);
}

TEST(XyTimeMarkedPoints, ListKeys) {
  XyFixture f(200, 100);
  f.Header(1, 2, 2);
  f.Points(1, {0, 10}, {0, 10});
  f.graph->Draw(true);
  EXPECT_EQ(f.Set("MarkedPt1:Add", "1"), -200);
  EXPECT_EQ(f.Set("MarkedPt0:Add", "1"), 0);
  ASSERT_EQ(f.graph->MarkedPoints().size(), 1u);
  EXPECT_EQ(f.graph->MarkedPoints()[0].valid, 0);
  EXPECT_EQ(f.Set("MarkedPt1:X", "1"), -200);
  EXPECT_EQ(f.Set("MarkedPt:Valid", ""), -220);  // an empty value does not pass the store
  // Fraction X 0.5, value Y 5: centred at half the width.
  EXPECT_EQ(f.Set("MarkedPt0:ScalingModeX", "0.9999"), 0);
  EXPECT_EQ(f.Set("MarkedPt0:X", "0.5"), 0);
  EXPECT_EQ(f.Set("MarkedPt0:Y", "5"), 0);
  EXPECT_EQ(f.graph->OutputBitmap(), f.graph->WorkBitmap());  // not valid yet
  EXPECT_EQ(f.Set("MarkedPt0:Valid", "1"), 0);
  const QPoint at(100, f.graph->YToYp(5));
  EXPECT_EQ(f.graph->MarkedPointPixel(f.graph->MarkedPoints()[0]), at);
  EXPECT_EQ(f.graph->OutputBitmap().pixel(at.x(), at.y() + 1) & 0xFFFFFF, 0xFFFFFFu);
  // A Draw draws it again; Remove erases it.
  f.graph->Draw(true);
  EXPECT_EQ(f.graph->OutputBitmap().pixel(at.x(), at.y() + 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(f.Set("MarkedPt0:Remove", "1"), 0);
  EXPECT_TRUE(f.graph->MarkedPoints().empty());
  EXPECT_EQ(f.graph->OutputBitmap(), f.graph->WorkBitmap());
}

// Mouse events on the plot's paint box, in plot pixels.
void SendMouse(TTavikXyTime& graph, QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
  static const QPointingDevice* mouse = new QPointingDevice(
      "test mouse", 1, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
      QInputDevice::Capability::Position, 1, 3);
  Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(x, y), QPointF(x, y), QPointF(x, y), button, buttons, Qt::NoModifier, mouse);
  QApplication::sendEvent(graph.PaintBoxGraph(), &event);
}

TEST(XyTimeMouse, MarkedPointEditMode) {
  XyFixture f(200, 100);
  f.Header(1, 2, 2);
  f.Points(1, {0, 10}, {0, 10});
  f.graph->Draw(true);
  f.Set("MarkedPt0:Add", "1");
  f.Set("MarkedPt0:X", "5");
  f.Set("MarkedPt0:Y", "5");
  f.Set("MarkedPt:Edit", "On");
  const QPoint p = f.graph->MarkedPointPixel(f.graph->MarkedPoints()[0]);
  std::vector<std::tuple<int, double, double>> changes;
  std::vector<std::pair<double, double>> offers;
  f.graph->OnMarkedPointsChange = [&](TTavikXyTime&, int i, double x, double y) { changes.push_back({i, x, y}); };
  f.graph->OnMarkedPointsAdd = [&](TTavikXyTime&, double x, double y) { offers.push_back({x, y}); };
  SendMouse(*f.graph, QEvent::MouseButtonPress, p.x() + 10, p.y(), Qt::LeftButton);
  EXPECT_EQ(f.graph->SelectedMarkedPoint(), -1);  // 10 pixels: too far
  SendMouse(*f.graph, QEvent::MouseButtonRelease, p.x() + 10, p.y(), Qt::NoButton);
  SendMouse(*f.graph, QEvent::MouseButtonPress, p.x() + 9, p.y(), Qt::LeftButton);
  EXPECT_EQ(f.graph->SelectedMarkedPoint(), 0);
  SendMouse(*f.graph, QEvent::MouseMove, 150, 50, Qt::LeftButton);
  SendMouse(*f.graph, QEvent::MouseButtonRelease, 150, 50, Qt::NoButton);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(std::get<0>(changes[1]), 0);
  EXPECT_DOUBLE_EQ(std::get<1>(changes[1]), f.graph->XpToX(150));
  EXPECT_DOUBLE_EQ(std::get<2>(changes[1]), f.graph->YpToY(50));
  EXPECT_EQ(f.graph->SelectedMarkedPoint(), -1);
  EXPECT_EQ(f.graph->MarkedPoints()[0].x, 5);  // the script moves it, not the graph
  // A double click offers the point at the next press; the release ends it.
  SendMouse(*f.graph, QEvent::MouseButtonDblClick, 40, 30, Qt::LeftButton);
  SendMouse(*f.graph, QEvent::MouseButtonPress, 40, 30, Qt::LeftButton);
  SendMouse(*f.graph, QEvent::MouseButtonRelease, 40, 30, Qt::NoButton);
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_DOUBLE_EQ(offers[0].first, f.graph->XpToX(40));
  EXPECT_DOUBLE_EQ(offers[0].second, f.graph->YpToY(30));
  EXPECT_EQ(f.graph->MarkedPoints().size(), 1u);
  SendMouse(*f.graph, QEvent::MouseButtonPress, p.x(), p.y(), Qt::LeftButton);
  EXPECT_EQ(offers.size(), 1u);
  EXPECT_EQ(f.graph->SelectedMarkedPoint(), 0);
}

TEST(XyTimeMouse, LeftDragPicksTheNearestPointAndRightTogglesTheDelta) {
  XyFixture f(200, 100);
  f.Header(1, 4, 4);
  f.Points(1, {1, 9, 1, 9}, {1, 1, 9, 9});
  f.points[0].mask = {0, 0, -1, 0};
  f.graph->Draw(true);
  // The pixel distance decides, a masked point included.
  SendMouse(*f.graph, QEvent::MouseButtonPress, f.graph->XToXp(1.5), f.graph->YToYp(8), Qt::LeftButton);
  EXPECT_EQ(f.graph->ActiveMarker(), 1);
  EXPECT_DOUBLE_EQ(f.graph->MarkerT(1), 2);
  SendMouse(*f.graph, QEvent::MouseMove, f.graph->XToXp(8), f.graph->YToYp(2), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(f.graph->MarkerT(1), 1);
  SendMouse(*f.graph, QEvent::MouseButtonRelease, 0, 0, Qt::NoButton);
  QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(f.graph->PaintBoxGraph(), &right);
  EXPECT_TRUE(f.graph->DeltaMarker());
  EXPECT_DOUBLE_EQ(f.graph->DeltaT(), 1);
  QApplication::sendEvent(f.graph->PaintBoxGraph(), &right);
  EXPECT_FALSE(f.graph->DeltaMarker());
}

}  // namespace
}  // namespace tavik::graphs
