#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "graph_form_fixture.h"
#include "graphs/unit_wave.h"
#include "quiet_script.h"

namespace tavik::testing {
namespace {

using graphs::TTavikWave;

// A waveform view of two graphs, both fed the same spectrum header.
class WaveFormTest : public GraphFormTest<TFormWave> {};

TEST_F(WaveFormTest, SecondGraphIsMadeOnceWithTheBorderColourOfTheFirst) {
  form->SetBorderColor("Red");
  form->SetGraphNum(2);
  TTavikWave* second = form->Graph(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Settings().Value("BorderColor"), "Red");
  form->SetGraphNum(1);
  form->SetGraphNum(2);
  EXPECT_EQ(form->Graph(2), second);
  EXPECT_EQ(form->GraphIndex(*second), 2);
  EXPECT_EQ(form->GraphIndex(*form->TavikWave1), 1);
}

TEST_F(WaveFormTest, LinkingRules) {
  form->SetGraphNum(2);
  struct Case {
    const char* what;
    std::map<std::string, std::string> header2;
    std::pair<const char*, const char*> base;  // Y base of graph 1 and 2
    const char* key;
    const char* value;
    const char* expectKey;  // what graph 2 stores it under; nullptr: not copied
  } cases[] = {
      {"marker X, same axes", {}, {"Stop", "Stop"}, "Marker1:X", "300", "Marker1:X"},
      {"marker X, other X start", {{"XStart", "5"}}, {"Stop", "Stop"}, "Marker1:X", "300", nullptr},
      {"X start", {}, {"Stop", "Stop"}, "Scale:XStart", "100", "Scale:XStart"},
      {"X scale never", {}, {"Stop", "Stop"}, "Scale:XScale", "500", nullptr},
      {"Y centre, both Center", {}, {"Center", "Center"}, "Scale:YCenter", "-30", "Scale:YCenter"},
      {"Y start, Start and Center", {}, {"Start", "Center"}, "Scale:YStart", "-90", nullptr},
      {"delta marker", {{"XStart", "5"}}, {"Stop", "Stop"}, "Marker:DeltaMarker", "On", "Marker:DeltaMarker"},
  };
  for (const Case& c : cases) {
    NewForm();
    form->SetGraphNum(2);
    FeedHeaders(c.header2);
    form->Graph(1)->SetMenuValue("Marker1", "On");
    form->Graph(1)->SetMenuValue("Scale:YScale:Base", c.base.first);
    form->Graph(2)->SetMenuValue("Scale:YScale:Base", c.base.second);
    std::vector<std::string> seen;
    form->Graph(2)->OnDeltaXChange = nullptr;
    int markerEvents = 0;
    form->Graph(2)->OnMarkerXChange = [&](TTavikWave&, int) { ++markerEvents; };
    auto before = form->Graph(2)->Settings().Lines();
    form->Graph(1)->SetMenuValue(c.key, c.value);
    auto after = form->Graph(2)->Settings().Lines();
    std::string value2;
    form->Graph(2)->GetMenuValue(c.key, value2);
    if (c.expectKey) {
      std::string value1;
      form->Graph(1)->GetMenuValue(c.key, value1);
      EXPECT_EQ(value2, value1) << c.what;
    } else {
      EXPECT_EQ(after, before) << c.what;
    }
    EXPECT_EQ(markerEvents, 0) << c.what;  // a linked marker fires nothing on graph 2
  }
}

TEST_F(WaveFormTest, InvertColourSetsTheSecondGraphFirst) {
  form->SetGraphNum(2);
  std::vector<int> order;
  for (int g : {1, 2})
    form->Graph(g)->OnChangeMenuValue = [&order, g](graphs::TTavikGraph&, const std::string& name, const std::string&) {
      if (name == "BackgroundColor") order.push_back(g);
    };
  form->InvertColor(true);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_EQ(form->Graph(1)->Settings().Value("BackgroundColor"), "White");
}

TEST_F(WaveFormTest, BindOutsideTheViewSlotsIsRefused) {
  for (int tag : {5, 16}) {
    form->SetTag(tag);
    EXPECT_EQ(form->Bind("obj"), -200);
    EXPECT_EQ(form->Unbind(), -200);
  }
}

// A script object serves the header and the points; its arrays are NumPy
// arrays checked before they are copied back.
TEST_F(WaveFormTest, ScriptDrawsASpectrumThroughTheGlue) {
  Exec(kQuietBase);
  Exec({
      "import numpy",
      "class Spectrum(Quiet):",
      "  def __init__(self): self.mode = 'fill'; self.seen = []",
      "  def OnMgGetHeader(self, Graph, Trace, Name):",
      "    return {'XNum': 1000, 'XScale': 1000, 'XStart': 0, 'XUnit': 'Hz', 'YScale': 100,",
      "            'YStart': -100, 'YUnit': 'dBm', 'ZNum': 1}.get(Name, '')",
      "  def OnGetPointsWithMask(self, Trace, Z, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask):",
      "    self.seen.append((Points.dtype.name, DataMin.dtype.name, Mask.dtype.name, len(Points), PointNum))",
      "    n = Points[p0:p1 + 1]",
      "    if self.mode == 'fill':",
      "      DataMax[p0:p1 + 1] = -50 - (n % 100) * 0.1",
      "      DataMin[p0:p1 + 1] = DataMax[p0:p1 + 1] - 1",
      "    elif self.mode == 'resize':",
      "      DataMax.resize(3, refcheck=False)",
      "    elif self.mode == 'none':",
      "      DataMax[:] = 7",
      "      return None",
      "    return (0, 12.5)",
      "spectrum = Spectrum()",
  });
  ASSERT_EQ(form->Bind("spectrum"), 0);
  TTavikWave& g = *form->TavikWave1;
  g.Open();
  ASSERT_GT(g.Header().xNum, 0);
  int width = g.PlotWidth();
  ASSERT_GT(width, 10);
  EXPECT_EQ(Eval("spectrum.seen[-1][:3]"), "('int32', 'float64', 'int32')");
  EXPECT_EQ(Eval("spectrum.seen[-1][3] == spectrum.seen[-1][4] + 1"), "True");

  // A marker reads the drawn column of the script's values ("Max" compression).
  g.SetMenuValue("Trace1:Compression", "Max");
  g.SetMenuValue("Marker1", "On");
  g.SetMenuValue("Marker1:X", "250");
  EXPECT_EQ(g.LabelText("LabelMarkerY"), "-55 dBm");

  // An array resized by the script is refused: the buffers stay as they were.
  Exec({"spectrum.mode = 'resize'"});
  shell.errorText.clear();
  g.Draw(true);
  EXPECT_NE(shell.Read(shell.errorText).find("length"), std::string::npos) << shell.Read(shell.errorText);
  EXPECT_EQ(g.LabelText("LabelMarkerY"), "-55 dBm");

  // None as result: the arrays still count, Ret stays 1 (grey readout).
  Exec({"spectrum.mode = 'none'"});
  g.Draw(true);
  EXPECT_EQ(g.LabelText("LabelMarkerY"), "7 dBm");
  EXPECT_EQ(g.Label("LabelMarkerY")->Font().color, ui::clGray);

  ASSERT_EQ(form->Unbind(), 0);
  Exec({"spectrum.seen = []"});
  g.Draw(true);
  EXPECT_EQ(Eval("spectrum.seen"), "[]");
}

// A spectrum over a persistence picture that the script hands as 8-bit cells.
TEST_F(WaveFormTest, PersistencePictureFromTheScript) {
  Exec(kQuietBase);
  Exec({
      "import numpy",
      "class Lux(Quiet):",
      "  def __init__(self): self.answer = 1; self.sizes = []",
      "  def OnGetHeader(self, Trace, Name):",
      "    return {'XNum': 1000, 'XScale': 1000, 'XStart': 0, 'XUnit': 'Hz', 'YScale': 100,",
      "            'YStart': -100, 'YUnit': 'dBm', 'ZNum': 1}.get(Name, '')",
      "  def OnGetLuxBitmap(self, Bitmap):",
      "    self.sizes.append((len(Bitmap), Bitmap.dtype.name, int(Bitmap.any())))",
      "    Bitmap[:] = -1",
      "    return self.answer",
      "lux = Lux()",
  });
  ASSERT_EQ(form->Bind("lux"), 0);
  TTavikWave& g = *form->TavikWave1;
  g.Open();
  g.SetMenuValue("Lux", "On");
  g.SetMenuValue("Trace1:Bitmap", "On");
  g.Draw(true);
  EXPECT_EQ(Eval("lux.sizes[-1]"), "(50351, 'int32', 0)");  // a fresh zero array each time
  const QImage& cells = g.LuxBitmap().Image();
  int full = g.LuxBitmap().T8(0)[255];
  EXPECT_EQ(cells.constScanLine(graphs::kLuxRows - 1)[0], full);
  EXPECT_EQ(cells.constScanLine(0)[graphs::kLuxColumns - 1], full);
  // The picture fills the plot behind the (empty) traces.
  const QImage& output = g.OutputBitmap();
  int background = 0;
  for (int y = 0; y < g.PlotHeight(); ++y)
    for (int x = 0; x < g.PlotWidth(); ++x)
      if ((output.pixel(x, y) & 0xFFFFFF) == 0) ++background;
  EXPECT_LT(background, g.PlotWidth() * g.PlotHeight() / 4);
  // Answer 0: no new picture; 3: nothing copied either.
  for (const char* answer : {"0", "3"}) {
    Exec({std::string("lux.answer = ") + answer});
    g.Draw(true);
    EXPECT_EQ(cells.constScanLine(graphs::kLuxRows - 1)[0], full) << answer;
  }
}

}  // namespace
}  // namespace tavik::testing
