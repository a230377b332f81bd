/*
 * Drives the wave graph's markers through menu settings, mouse events and searches, and checks
 * positions, label texts, colours and events against values worked out by hand. The fixture opens
 * a graph on a known spectrum; a test then swaps in its own value function, so that an expected Y
 * follows from an index. Settings go in as text, and results come back as text, from labels or
 * from the graph's accessors. Tests that count events or echoes start counting after the fixture
 * has opened the graph, since opening may produce some of its own.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPointingDevice>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tavik/eng_format.h"
#include "wave_fixture.h"

namespace tavik::graphs {
namespace {

using testing::WaveFixture;

// A spectrum of 1000 points, 1 Hz apart, whose minimum/maximum search
// scans the fixture's value function (the oracle for every marker Y).
struct MarkerFixture : WaveFixture {
  explicit MarkerFixture(int width = 500) : WaveFixture(width, 200) {
    Spectrum(1000, 1000);
    // The range n0 .. n1 includes both ends. Both extremes start at n0 and give way to a strictly
    // larger or smaller value, so the first of several equal points wins: over a flat stretch 3 ..
    // 6 both indices stay 3.
    graph->OnGetMinMax = [this](TTavikWave&, int trace, int, int n0, int n1, int& nMin, int& nMax,
                                double& min, double& max) {
      nMin = nMax = n0;
      min = max = value(trace, n0);
      for (int n = n0 + 1; n <= n1; ++n) {
        if (value(trace, n) > max) max = value(trace, nMax = n);
        if (value(trace, n) < min) min = value(trace, nMin = n);
      }
    };
    // Set before Open, so the list can already hold echoes when a test begins; a test that looks
    // for its own clears it first.
    graph->OnChangeMenuValue = [this](TTavikGraph&, const std::string& name, const std::string& v) {
      echoes.emplace_back(name, v);
    };
    graph->Open();
  }
  int Set(const std::string& key, const std::string& v) { return graph->SetMenuValue(key, v); }
  // The return code is dropped: a refused key shows up as whatever the call leaves in v, which
  // starts empty.
  std::string Get(const std::string& key) {
    std::string v;
    graph->GetMenuValue(key, v);
    return v;
  }
  // The order of the names is the order of the seven texts in an expected readout: the delta
  // title, then three texts for each of the two readout groups.
  std::vector<std::string> Readout() {
    std::vector<std::string> texts;
    for (const char* name : {"LabelDeltaTitle", "LabelMarkerTitle", "LabelMarkerX", "LabelMarkerY",
                             "LabelMarkerTitle2", "LabelMarkerX2", "LabelMarkerY2"})
      texts.push_back(graph->LabelText(name));
    return texts;
  }
  std::vector<std::pair<std::string, std::string>> echoes;
};

// With Y = -n/2 the texts can be checked by hand. Two markers: the first minus the active one
// gives 100 - 300 = -200 Hz and -50 - -150 = 100 dB. Delta marker: the reference stays at 100
// while the marker's 2300 is held to the last index, 999, so 999 - 100 = 899 Hz and -499.5 + 50 =
// -449.5 dB.
TEST(WaveMarkers, ReadoutTexts) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> settings;
    std::vector<std::string> readout;
  } cases[] = {
      {"one marker",
       {{"Marker1", "On"}, {"Marker1:X", "100"}},
       {"", " Marker: ", "100 Hz", "-50 dB", "", "", ""}},
      {"Y offset",
       {{"Marker:YOffset", "10"}, {"Marker1", "On"}, {"Marker1:X", "100"}},
       {"", " Marker: ", "100 Hz", "-50 dB [-40 dB]", "", "", ""}},
      {"two markers, the second active",
       {{"Marker1", "On"}, {"Marker1:X", "100"}, {"Marker2", "On"}, {"Marker2:X", "300"},
        {"Marker:Active", "2"}},
       {" D", "1-2: ", "-200 Hz", "100 dB", " Marker: ", "300 Hz", "-150 dB"}},
      {"delta marker",
       {{"Marker1", "On"}, {"Marker1:X", "100"}, {"Marker:DeltaMarker", "On"}, {"Marker1:X", "2300"}},
       {" D", "1-R: ", "899 Hz", "-449.5 dB", " Ref: ", "100 Hz", "-50 dB"}},
  };
  for (const Case& c : cases) {
    MarkerFixture f;
    f.value = [](int, int n) { return -n / 2.0; };
    // Two indices share a column here; Sample makes Y the value at the marker's own index instead
    // of a column extreme.
    ASSERT_EQ(f.Set("Trace1:Compression", "Sample"), 0);
    // Applied in the listed order, which matters: the delta case sets Marker1:X twice, before and
    // after the reference is dropped at 100.
    for (const auto& [key, v] : c.settings) f.Set(key, v);
    EXPECT_EQ(f.Readout(), c.readout) << c.what;
  }
}

// The fetch result outranks the colour handler: 1 gives grey and 8 gives red whatever the handler
// asks for. With 0 the handler decides, with or without the "cl" prefix. An unknown name or no
// handler leaves the graph's font colour, written as -1 in the table.
TEST(WaveMarkers, ReadoutColour) {
  struct Case {
    int ret;
    const char* scriptColour;  // nullptr: no colour handler
    ui::TColor expected;
  } cases[] = {{1, "Red", ui::clGray},  {8, "Lime", ui::clRed},   {0, "Red", ui::clRed},
               {0, "clLime", ui::clLime}, {0, "no colour", -1}, {0, nullptr, -1}};
  for (const Case& c : cases) {
    MarkerFixture f;
    // The fixture's handler is kept by value because the replacement calls it for the data and
    // then overrides just the result.
    auto fetch = f.graph->OnGetPointsWithMask;
    f.graph->OnGetPointsWithMask = [&, fetch](TTavikWave& g, PointFetch& p, double& t, int& ret) {
      fetch(g, p, t, ret);
      if (p.pointNum == 1) ret = c.ret;  // the readout's one-point fetch
    };
    std::string offered;
    if (c.scriptColour)
      f.graph->OnSetMarkerTextColor = [&](TTavikWave&, int, std::string& colour) {
        // Noted before it is overwritten: the colour string carries the proposed colour in and the
        // handler's choice out.
        offered = colour;
        colour = c.scriptColour;
      };
    f.Set("Marker1", "On");
    // The -1 can be resolved only here, since the font colour belongs to the graph of this round.
    ui::TColor expected = c.expected == -1 ? f.graph->Font().color : c.expected;
    EXPECT_EQ(f.graph->Label("LabelMarkerY2")->Font().color, expected) << c.ret << " " << (c.scriptColour ? c.scriptColour : "-");
    // The offered colour is checked just for result 0, where the handler's choice takes effect.
    if (c.scriptColour && c.ret == 0) {
      EXPECT_EQ(offered, ui::ColorToName(f.graph->Font().color));
    }
  }
}

TEST(WaveMarkers, ReadoutGreyWithoutValidData) {
  MarkerFixture f;
  // Removed after opening, so it is the marker's own fetch that finds no handler.
  f.graph->OnGetPointsWithMask = nullptr;
  f.Set("Marker1", "On");
  EXPECT_EQ(f.graph->Label("LabelMarkerX")->Font().color, ui::clGray);
}

// The plot has columns 0 .. 249, so column 292 is never drawn and its maximum must be searched
// for. Index 700 shares that column with the peak at 702 and reads 70.2 under Max; 699 falls into
// column 291 (699 / 2.4 = 291.25) and reads 0. Sample looks at the index alone, so 700 reads 0 and
// 702 reads 70.2.
TEST(WaveMarkers, MaxCompressionOutsideThePlotSearchesTheWouldBeColumn) {
  MarkerFixture f(250);
  f.value = [](int, int n) { return n == 702 ? 70.2 : 0.0; };
  f.Set("Scale:XScale", "600");  // 2.4 indices a column: column 292 holds 700 .. 702
  f.Set("Marker1", "On");
  struct Case {
    const char* compression;
    const char* x;
    double y;
  } cases[] = {{"Max", "700", 70.2}, {"Max", "699", 0.0}, {"Sample", "700", 0.0}, {"Sample", "702", 70.2}};
  for (const Case& c : cases) {
    f.Set("Trace1:Compression", c.compression);
    f.Set("Link:Marker1:X", c.x);  // linked: not pulled into the view
    EXPECT_DOUBLE_EQ(f.graph->MarkerY(1), c.y) << c.compression << " " << c.x;
  }
}

TEST(WaveMarkers, SettingEdgeCases) {
  MarkerFixture f;
  EXPECT_EQ(f.Get("Marker:Active"), "0");
  // Without an active marker there is nothing to move: -200. Marker numbers 0 and 3 do not exist
  // and give -100.
  EXPECT_EQ(f.Set("Marker:X", "10"), -200);
  EXPECT_EQ(f.Set("Marker3:X", "10"), -100);
  EXPECT_EQ(f.Set("Marker0", "On"), -100);
  EXPECT_EQ(f.Set("Marker1", "On"), 0);
  EXPECT_EQ(f.Get("Marker:Active"), "1");
  f.Set("Marker2", "On");
  // Cleared so that the echo found below must come from switching marker 1 off, which hands the
  // active role to marker 2. Switching off the last marker brings it back to 0.
  f.echoes.clear();
  f.Set("Marker1", "Off");
  EXPECT_EQ(f.Get("Marker:Active"), "2");
  EXPECT_NE(std::find(f.echoes.begin(), f.echoes.end(), std::pair<std::string, std::string>("Marker:Active", "2")),
            f.echoes.end());
  f.Set("Marker2", "Off");
  EXPECT_EQ(f.Get("Marker:Active"), "0");

  f.echoes.clear();
  // The offset is accepted, yet neither echoed nor entered in the settings list.
  EXPECT_EQ(f.Set("Marker:YOffset", "3"), 0);
  EXPECT_TRUE(f.echoes.empty());
  EXPECT_EQ(f.graph->Settings().IndexOfName("Marker:YOffset"), -1);

  // An alias: the value is stored under Grid:X, with its spelling normalised from "off" to "Off",
  // and can be read under either name.
  EXPECT_EQ(f.Set("XGridVisible", "off"), 0);
  EXPECT_EQ(f.graph->Settings().Value("Grid:X"), "Off");
  EXPECT_EQ(f.Get("XGridVisible"), "Off");

  // The written step lands in the settings list, but reading the key ignores it and gives the same
  // answer as for marker 1.
  f.Set("Marker2:X:_Step_", "7");
  EXPECT_EQ(f.graph->Settings().Value("Marker2:X:_Step_"), "7");
  EXPECT_EQ(f.Get("Marker2:X:_Step_"), f.Get("Marker1:X:_Step_"));
  EXPECT_NE(f.Get("Marker2:X:_Step_"), "7");
}

// Neither marker is switched on here: the trace assignment follows visibility all the same, is
// echoed for both, and returns to trace 1 when that is shown again.
TEST(WaveMarkers, HidingTrace1MovesBothMarkersToTrace2) {
  MarkerFixture f;
  std::vector<int> reasons;
  f.graph->OnDraw = [&](TTavikWave& g, bool, bool, ui::TCanvas&, std::span<const int32_t>) {
    reasons.push_back(g.GetReason());
  };
  f.echoes.clear();
  EXPECT_EQ(f.Set("Trace1", "Off"), 0);
  for (const char* key : {"Marker1:Trace", "Marker2:Trace"}) {
    EXPECT_EQ(f.graph->Settings().Value(key), "2");
    EXPECT_NE(std::find(f.echoes.begin(), f.echoes.end(), std::pair<std::string, std::string>(key, "2")),
              f.echoes.end());
  }
  ASSERT_FALSE(reasons.empty());
  // The last draw counts, as hiding a trace may draw more than once.
  EXPECT_EQ(reasons.back(), REASON_VISIBLE);
  f.Set("Trace1", "On");
  EXPECT_EQ(f.graph->Settings().Value("Marker2:Trace"), "1");
}

TEST(WaveMarkers, MarkerMovedBeyondTheRightEdgeScrollsTheView) {
  MarkerFixture f;
  f.Set("Scale:XScale", "500");  // one index a column
  f.Set("Marker1", "On");
  f.Set("Marker1:X", "250");
  int fired = 0;
  // Hung in after the marker was placed at 250, so the count covers just the moves below.
  f.graph->OnMarkerXChange = [&](TTavikWave&, int) { ++fired; };
  double start = f.graph->View().areaXStart;
  // The last column shows index 499: five columns beyond it.
  f.Set("Marker1:X", "504");
  // The view scrolls 50 columns further than the 5 needed. The marker ends at column 504 - 55 =
  // 449, and the move fires one event in spite of the scrolling.
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, start + 55);
  EXPECT_EQ(f.graph->XnToXp(f.graph->ZeroXToXnFree(f.graph->MarkerX(1))), 449);
  EXPECT_EQ(fired, 1);
  // Linked: no scrolling, no event.
  f.Set("Link:Marker1:X", "700");
  EXPECT_DOUBLE_EQ(f.graph->View().areaXStart, start + 55);
  EXPECT_DOUBLE_EQ(f.graph->MarkerX(1), 700);
  EXPECT_EQ(fired, 1);
}

// Peaks of height 90 at 200, 500 and 800 with valleys of 15 halfway between. -1 steps to the right
// and 1 to the left. From index 0 the first step ends on 500, not 200, as it counts from the
// nearest peak. At 800 a further step right still returns 0 and leaves the marker in place.
TEST(WaveMarkers, PeakWalk) {
  MarkerFixture f;
  const int peaks[] = {200, 500, 800};
  f.value = [&](int, int n) {
    double v = -1e9;  // valleys between the peaks, no flat stretch
    for (int p : peaks) v = std::max(v, 90 - std::abs(n - p) * 0.5);
    return v;
  };
  // The curve was swapped after opening, so a new draw brings it into the graph before the search.
  f.graph->Draw(true);
  f.Set("Marker1", "On");
  f.Set("Marker1:X", "0");
  std::vector<double> walk;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.Set("Marker:XPeak", "-1"), 0);
    walk.push_back(f.graph->MarkerX(1));
  }
  // From the left end: the nearest peak, then right, then it stays.
  EXPECT_EQ(walk, (std::vector<double>{500, 800, 800, 800}));
  f.Set("Marker:XPeak", "1");
  EXPECT_DOUBLE_EQ(f.graph->MarkerX(1), 500);
  // A separation of 50 is accepted with 0 but reads back as 20.
  EXPECT_EQ(f.Set("Marker:SearchSeparation", "50"), 0);
  EXPECT_EQ(f.Get("Marker:SearchSeparation"), "20");
}

// The curve falls to 10 at index 600 and rises after it. Starting at the left edge or at 100, the
// search reaches 600; starting at 700 it sees just the rising part, so the start itself is the
// minimum.
TEST(WaveMarkers, SearchMinFromTheLeftEdgeOrFromAGivenX) {
  MarkerFixture f;
  f.value = [](int, int n) { return 10 + std::abs(n - 600) / 10.0; };
  f.graph->Draw(true);
  EXPECT_EQ(f.Set("Marker:SearchMin", ""), -200);  // no active marker
  f.Set("Marker1", "On");
  struct Case {
    const char* from;
    double x;
  } cases[] = {{"", 600}, {"100", 600}, {"700", 700}};
  for (const Case& c : cases) {
    EXPECT_EQ(f.Set("Marker:SearchMin", c.from), 0);
    EXPECT_DOUBLE_EQ(f.graph->MarkerX(1), c.x) << c.from;
  }
}

// The reference is dropped at 400 and the marker moves on to 100; toggling exchanges the two.
// Marker:DeltaX and Marker:DeltaY read the reference's own position, 100 and 100 / 10 = 10, not
// the distance of 300. The marker's event comes before the reference's.
TEST(WaveMarkers, ToggleDeltaSwapsMarkerAndReference) {
  MarkerFixture f;
  f.value = [](int, int n) { return n / 10.0; };
  f.Set("Trace1:Compression", "Sample");
  f.Set("Marker1", "On");
  f.Set("Marker1:X", "400");
  f.Set("Marker:DeltaMarker", "On");
  f.Set("Marker1:X", "100");
  std::vector<std::string> events;
  f.graph->OnMarkerXChange = [&](TTavikWave&, int id) { events.push_back("marker" + std::to_string(id)); };
  f.graph->OnDeltaXChange = [&](TTavikWave&) { events.push_back("delta"); };
  EXPECT_EQ(f.Set("Marker:ToggleDelta", ""), 0);
  EXPECT_DOUBLE_EQ(f.graph->MarkerX(1), 400);
  EXPECT_DOUBLE_EQ(f.graph->DeltaX(), 100);
  EXPECT_EQ(f.Get("Marker:DeltaX"), "100");
  EXPECT_EQ(f.Get("Marker:X"), "400");
  EXPECT_EQ(f.Get("Marker:DeltaY"), "10");
  EXPECT_EQ(events, (std::vector<std::string>{"marker1", "delta"}));
}

// The reference takes the marker's place, not the mouse's: X is 400 and Y 40, although the click
// is at column 10.
TEST(WaveMarkers, RightClickTogglesTheDeltaMarker) {
  MarkerFixture f;
  f.value = [](int, int n) { return n / 10.0; };
  f.Set("Trace1:Compression", "Sample");
  f.Set("Marker1", "On");
  f.Set("Marker1:X", "400");
  f.graph->MouseDown(TTavikWave::MouseButton::Right, false, 10, 10);
  EXPECT_EQ(f.Get("Marker:DeltaMarker"), "On");
  EXPECT_EQ(f.Get("Marker:DeltaX"), "400");
  EXPECT_EQ(f.Get("Marker:DeltaY"), "40");
  f.graph->MouseDown(TTavikWave::MouseButton::Right, false, 10, 10);
  EXPECT_EQ(f.Get("Marker:DeltaMarker"), "Off");
}

TEST(WaveMarkers, ActiveMarkerBeyondTwoEdgesIsTheCornerArrow) {
  MarkerFixture f;
  f.value = [](int, int) { return 1000.0; };  // far above the 0 .. 100 view
  f.Set("Trace1:Compression", "Sample");
  f.Set("Scale:XScale", "200");
  f.Set("Scale:XStart", "500");
  f.Set("Marker1", "On");
  // The view covers 500 .. 700, so 100 lies left of it and the value lies above it: both edges at
  // once give the top left corner. The link prefix keeps the view from scrolling to the marker.
  f.Set("Link:Marker1:X", "100");
  EXPECT_EQ(f.graph->MarkerPos(1), QPoint(5, 5));
}

// Mouse events on the plot's paint box, in plot pixels.
void SendMouse(TTavikWave& graph, QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
  // A device of the test's own: the application's default one does not
  // survive the end of the process cleanly without a running event loop.
  static QPointingDevice* mouse = new QPointingDevice(
      "test mouse", 1, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
      QInputDevice::Capability::Position, 1, 3);
  // Qt reports no changed button for a move; the buttons held down travel separately in buttons.
  Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(x, y), QPointF(x, y), QPointF(x, y), button, buttons, Qt::NoModifier, mouse);
  // Delivered before the call returns, so the event may live on the stack and the caller can check
  // the result at once.
  QApplication::sendEvent(graph.PaintBoxGraph(), &event);
}

// Column 100 is index 200, and the press also switches marker 1 on. With Edit on, a drag to column
// 150 moves the marker to 300 and writes the Y under the mouse.
TEST(WaveMarkers, LeftButtonOnThePlotPlacesTheMarkerAndEditsY) {
  MarkerFixture f;  // two indices a column
  SendMouse(*f.graph, QEvent::MouseButtonPress, 100, 50, Qt::LeftButton);
  EXPECT_EQ(f.graph->Settings().Value("Marker1"), "On");
  EXPECT_DOUBLE_EQ(f.graph->MarkerX(1), 200);
  f.Set("Edit", "On");
  SendMouse(*f.graph, QEvent::MouseMove, 150, 120, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(f.graph->MarkerX(1), 300);
  EXPECT_EQ(f.Get("Edit:Y"), FloatToEng(f.graph->YpToY(120)));
  // The edited value passes through its text form, so the expected number is rounded the same way.
  EXPECT_DOUBLE_EQ(f.graph->MarkerY(1), EngToFloat(FloatToEng(f.graph->YpToY(120))));
  SendMouse(*f.graph, QEvent::MouseMove, 300, 10, Qt::NoButton);  // no button: nothing moves
  EXPECT_DOUBLE_EQ(f.graph->MarkerX(1), 300);
}

// Points are added in sequence: with 0, 1 and 2 present, index 4 would leave a gap and is refused
// with -200, as is a setting for the missing point 5. Adding with an empty value gives -220 and
// adds nothing.
TEST(WaveMarkers, MarkedPoints) {
  MarkerFixture f;
  EXPECT_EQ(f.Set("MarkedPt0:Add", ""), -220);
  EXPECT_TRUE(f.graph->MarkedPoints().empty());
  EXPECT_EQ(f.Set("MarkedPt0:Add", "1"), 0);
  ASSERT_EQ(f.graph->MarkedPoints().size(), 1u);
  EXPECT_EQ(f.graph->MarkedPoints()[0].valid, 0);
  f.Set("MarkedPt1:Add", "1");
  f.Set("MarkedPt2:Add", "1");
  EXPECT_EQ(f.Set("MarkedPt5:X", "1"), -200);
  EXPECT_EQ(f.Set("MarkedPt4:Add", "1"), -200);

  // The lower-case "on" does not start editing, so the press below acts on the marker.
  f.Set("MarkedPt:Edit", "on");
  f.graph->MouseDown(TTavikWave::MouseButton::Left, false, 0, 0);
  EXPECT_EQ(f.graph->Settings().Value("Marker1"), "On");  // editing is off: marker mouse
  // Point 0 at pixel (100, 50) by fractions.
  f.Set("MarkedPt0:ScalingModeX", "1");
  f.Set("MarkedPt0:ScalingModeY", "1");
  f.Set("MarkedPt0:X", "0.2");
  f.Set("MarkedPt0:Y", "0.25");
  f.Set("MarkedPt1:X", "900");
  f.Set("MarkedPt2:X", "900");
  f.Set("MarkedPt:Edit", "On");
  // A point is caught at a distance below 10 pixels: 9 hits and 10 misses. The last click is 6 and
  // 8 pixels off, a distance of exactly 10, and misses although either offset alone would hit.
  struct Click {
    int x, y, selected;
  } clicks[] = {{109, 50, 0}, {110, 50, -1}, {100, 41, 0}, {94, 58, -1}};
  for (const Click& c : clicks) {
    f.graph->MouseDown(TTavikWave::MouseButton::Left, false, c.x, c.y);
    EXPECT_EQ(f.graph->SelectedMarkedPoint(), c.selected) << c.x << "," << c.y;
    f.graph->MouseUp(c.x, c.y);
  }
  std::vector<std::tuple<int, double, double>> changes;
  f.graph->OnMarkedPointsChange = [&](TTavikWave&, int i, double x, double y) { changes.emplace_back(i, x, y); };
  // The press picks point 0 and reports nothing; the move reports once, in the point's own
  // fractions: 150 / 500 = 0.3 and 100 / 200 = 0.5.
  f.graph->MouseDown(TTavikWave::MouseButton::Left, false, 100, 50);
  f.graph->MouseMove(true, 150, 100);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(std::get<0>(changes[0]), 0);
  EXPECT_DOUBLE_EQ(std::get<1>(changes[0]), 0.3);
  EXPECT_DOUBLE_EQ(std::get<2>(changes[0]), 0.5);
}

}  // namespace
}  // namespace tavik::graphs
