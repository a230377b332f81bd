/*
 * Checks the marker readout, two groups of labels for title, X, Y and Z, and the colour of their
 * text. The fixture answers the graph's data events with simple formulas, so that each expected
 * text can be worked out from the frame number. Marker settings trigger the readout; handlers may
 * then rewrite the texts or name a colour, and the labels are read back.
 */
#include <gtest/gtest.h>

#include "color_fixture.h"
#include "widgets/colors.h"

namespace tavik::graphs {
namespace {

using testing::ColorFixture;

// Frame z has the time stamp 0.7 + 0.1 z (a time text is in engineering
// form: -0.2 s shows as "-200 ms"); frame 0 reads -30, frame z -18 + z.
class ColorReadoutTest : public ::testing::Test {
 protected:
  // Header() comes before the unit entries, and Change() then makes the graph take over the
  // altered header. The handlers read pointRet when called, so a test can change the flags later.
  ColorReadoutTest() : f(400, 100) {
    f.graph->OnGetPointsWithMask = [this](TTavikColor&, PointFetch& fetch, double& timeStamp, int& ret) {
      timeStamp = 0.7 + 0.1 * fetch.z;
      ret = pointRet;
    };
    f.graph->OnGetMinMax = [this](TTavikColor&, int z, int, int, int&, int&, double&, double& max) {
      max = z == 0 ? -30 : -20 + z + 2;
    };
    f.Header(2000, 100);
    f.header["XUnit"] = "Hz";
    f.header["ZUnit"] = "";
    f.graph->Change();
  }
  std::string Text(const char* label) { return f.graph->LabelText(label); }
  ui::TColor Color(const char* label) { return f.graph->Label(label)->Font().color; }

  ColorFixture f;
  int pointRet = 0;
};

TEST_F(ColorReadoutTest, DeltaReadoutTexts) {
  TTavikColor& g = *f.graph;
  g.SetMenuValue("Marker1", "On");
  g.SetMenuValue("Marker1:X", "0");
  g.SetMenuValue("Marker1:Z", "0");
  // Stores the marker's present place as the reference: X 0, level -30 and time 0.7 s. The marker
  // then moves away from it.
  ASSERT_EQ(g.SetMenuValue("Marker:ResetDelta", ""), kMenuDone);
  g.SetMenuValue("Marker1:X", "1000");
  g.SetMenuValue("Marker1:Z", "-2");
  ASSERT_DOUBLE_EQ(g.GetMarkerT(1), 0.5);
  ASSERT_DOUBLE_EQ(g.GetMarkerY(1), -20);
  ASSERT_DOUBLE_EQ(g.DeltaY(), -30);
  EXPECT_EQ(Text("LabelDeltaTitle"), " D");
  EXPECT_EQ(Text("LabelMarkerTitle"), "1-R: ");
  EXPECT_EQ(Text("LabelMarkerX"), "1 kHz");
  // The first group holds marker minus reference: -20 - -30 = 10 for the level, and 0.5 s - 0.7 s
  // = -200 ms over -2 frames for Z. The second group holds the reference itself.
  EXPECT_EQ(Text("LabelMarkerY"), "10 dBm");
  EXPECT_EQ(Text("LabelMarkerZ"), "-200 ms  -2");
  EXPECT_EQ(Text("LabelMarkerTitle2"), " Ref: ");
  EXPECT_EQ(Text("LabelMarkerX2"), "0 Hz");
  EXPECT_EQ(Text("LabelMarkerY2"), "-30 dBm");
  EXPECT_EQ(Text("LabelMarkerZ2"), "700 ms  0");
}

TEST_F(ColorReadoutTest, BothMarkersShowTheirDifference) {
  TTavikColor& g = *f.graph;
  std::vector<std::string> seen;
  g.OnDrawMarkerText = [&](TTavikColor&, std::string& t1, std::string& x1, std::string&, std::string&,
                           std::string& t2, std::string&, std::string&, std::string& z2) {
    // The handler sees the bare titles before the labels decorate them: "1-2" is shown as "1-2: ".
    // What it writes into the string references replaces the text of the label.
    seen = {t1, t2};
    x1 = "changed";
    z2 = "frame";
  };
  g.SetMenuValue("Marker1", "On");
  g.SetMenuValue("Marker1:X", "1000");
  g.SetMenuValue("Marker2", "On");
  g.SetMenuValue("Marker2:X", "400");
  EXPECT_EQ(seen, (std::vector<std::string>{"1-2", "1"}));
  EXPECT_EQ(Text("LabelDeltaTitle"), " D");
  EXPECT_EQ(Text("LabelMarkerTitle"), "1-2: ");
  EXPECT_EQ(Text("LabelMarkerX"), "changed");
  EXPECT_EQ(Text("LabelMarkerTitle2"), " Marker: ");
  EXPECT_EQ(Text("LabelMarkerZ2"), "frame");
  // Without the handler, the next redraw shows the graph's own texts again. With one marker left,
  // its readout moves to the first group and the second becomes empty.
  g.OnDrawMarkerText = nullptr;
  g.SetMenuValue("Marker2", "Off");
  EXPECT_EQ(Text("LabelDeltaTitle"), "");
  EXPECT_EQ(Text("LabelMarkerTitle"), " Marker: ");
  EXPECT_EQ(Text("LabelMarkerX"), "1 kHz");
  EXPECT_EQ(Text("LabelMarkerTitle2"), "");
  g.SetMenuValue("Marker1", "Off");
  EXPECT_EQ(Text("LabelMarkerX"), "") << "no active marker";
}

TEST_F(ColorReadoutTest, ColourFromTheFlagsAndTheScript) {
  TTavikColor& g = *f.graph;
  std::string answer = "Lime";
  std::vector<int> asked;
  g.OnSetMarkerTextColor = [&](TTavikColor&, int z, int xn, std::string& colorStr) {
    asked = {z, xn};
    colorStr = answer;
  };
  g.SetMenuValue("Marker1", "On");
  g.SetMenuValue("Marker1:Z", "-3");
  g.SetMenuValue("Marker1:X", "500");
  EXPECT_EQ(asked, (std::vector<int>{-3, 500}));
  // The flags go before the script: with ret 1 or 8 the handler's "Lime" has no effect. With ret 0
  // a colour is accepted as a name or as an identifier, and an unreadable one falls back to the
  // graph's font colour.
  const struct {
    const char* what;
    int ret;
    const char* background;
    const char* answer;
    ui::TColor expected;
  } cases[] = {
      {"no data, black", 1, "Black", "Lime", ui::clGray},
      {"no data, white", 1, "White", "Lime", ui::clSilver},
      {"bit 8", 8, "Black", "Lime", ui::clRed},
      {"script colour", 0, "Black", "Lime", ui::clLime},
      {"identifier", 0, "Black", "clAqua", ui::clAqua},
      {"no colour", 0, "Black", "nonsense", g.Font().color},
  };
  for (const auto& c : cases) {
    pointRet = c.ret;
    answer = c.answer;
    g.SetMenuValue("BackgroundColor", c.background);
    g.DrawMarker();
    EXPECT_EQ(Color("LabelMarkerX"), c.expected) << c.what;
    EXPECT_EQ(Color("LabelMarkerZ2"), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tavik::graphs
