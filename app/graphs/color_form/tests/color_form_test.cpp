#include <gtest/gtest.h>

#include <QPointingDevice>
#include <QWheelEvent>

#include <map>
#include <string>
#include <vector>

#include "graph_form_fixture.h"
#include "graphs/unit_color.h"

namespace tavik::testing {
namespace {

using graphs::TTavikColor;

// A spectrogram view; FeedHeaders gives both graphs a header from C++.
class ColorFormTest : public GraphFormTest<TFormColor> {
 protected:
  ColorFormTest() { header["ZNum"] = "50"; }
};

TEST_F(ColorFormTest, SecondGraphTakesTheBorderColourAndTheSlotOrder) {
  form->SetBorderColor("Red");
  form->SetGraphNum(2);
  TTavikColor* second = form->Graph(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Settings().Value("BorderColor"), "Red");
  form->SetGraphNum(1);
  form->SetGraphNum(2);
  EXPECT_EQ(form->Graph(2), second);
  EXPECT_EQ(form->GraphIndex(*second), 2);
  std::vector<int> order;
  for (int g : {1, 2})
    form->Graph(g)->OnChangeMenuValue = [&order, g](graphs::TTavikGraph&, const std::string& name, const std::string&) {
      if (name == "BackgroundColor") order.push_back(g);
    };
  form->InvertColor(true);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_EQ(form->Graph(1)->Settings().Value("BackgroundColor"), "White");
}

TEST_F(ColorFormTest, MouseWheelOfTheFormScrollsTheFirstGraph) {
  form->SetGraphNum(2);
  FeedHeaders({{"ZNum", "40"}});  // other frame counts: "Scale:ZStart" is not linked
  form->Graph(1)->Roll();
  form->Graph(2)->Roll();
  const std::string before2 = form->Graph(2)->Settings().Value("Scale:ZStart");
  // A device of the test's own: the application's default one does not
  // survive the end of the process cleanly without a running event loop.
  static QPointingDevice* mouse =
      new QPointingDevice("test wheel", 2, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                          QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 1, 3);
  QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized, mouse);
  QApplication::sendEvent(form.get(), &wheel);
  EXPECT_EQ(form->Graph(1)->Settings().Value("Scale:ZStart"), "-4");
  EXPECT_EQ(form->Graph(2)->Settings().Value("Scale:ZStart"), before2);
}

TEST_F(ColorFormTest, BindOutsideTheViewSlotsIsRefused) {
  for (int tag : {5, 16}) {
    form->SetTag(tag);
    EXPECT_EQ(form->Bind("obj"), -200);
    EXPECT_EQ(form->Unbind(), -200);
  }
}

TEST_F(ColorFormTest, LinkingRules) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> header2;
    std::pair<const char*, const char*> base;  // Y base of graph 1 and 2
    const char* key;
    const char* value;
    const char* expectKey;  // the key graph 2 receives; nullptr: not linked
  } cases[] = {
      {"marker X, same axes", {}, {"Stop", "Stop"}, "Marker1:X", "300", "Link:Marker1:X"},
      {"marker X, other X start", {{"XStart", "5"}}, {"Stop", "Stop"}, "Marker1:X", "300", nullptr},
      {"X start", {}, {"Stop", "Stop"}, "Scale:XStart", "100", "Scale:XStart"},
      {"Y centre, both Center", {}, {"Center", "Center"}, "Scale:YCenter", "-30", "Scale:YCenter"},
      {"Y centre, Stop and Center", {}, {"Stop", "Center"}, "Scale:YCenter", "-30", nullptr},
      {"marker Z, same ZNum", {}, {"Stop", "Stop"}, "Marker2:Z", "-4", "Link:Marker2:Z"},
      {"marker Z, other ZNum", {{"ZNum", "40"}}, {"Stop", "Stop"}, "Marker2:Z", "-4", nullptr},
  };
  for (const Case& c : cases) {
    NewForm();
    form->SetGraphNum(2);
    FeedHeaders(c.header2);
    for (int g : {1, 2}) {
      form->Graph(g)->SetMenuValue("Marker1", "On");
      form->Graph(g)->SetMenuValue("Marker2", "On");
    }
    form->Graph(1)->SetMenuValue("Scale:YScale:Base", c.base.first);
    form->Graph(2)->SetMenuValue("Scale:YScale:Base", c.base.second);
    // What graph 2 is asked to set, seen through its settings echo.
    std::vector<std::string> reached;
    auto* second = form->Graph(2);
    auto forward = second->OnChangeMenuValue;
    second->OnChangeMenuValue = [&](graphs::TTavikGraph& g, const std::string& name, const std::string& value) {
      reached.push_back(name);
      forward(g, name, value);
    };
    int firstEvents = 0;
    form->Graph(1)->OnMarkerZChange = [&](TTavikColor&, int) { ++firstEvents; };
    ASSERT_EQ(form->Graph(1)->SetMenuValue(c.key, c.value), graphs::kMenuDone) << c.what;
    std::string value1, value2;
    form->Graph(1)->GetMenuValue(c.key, value1);
    form->Graph(2)->GetMenuValue(c.key, value2);
    const bool copied = std::find(reached.begin(), reached.end(), c.key) != reached.end();
    if (c.expectKey) {
      EXPECT_TRUE(copied) << c.what;
      EXPECT_EQ(value2, value1) << c.what;
    } else {
      EXPECT_FALSE(copied) << c.what;
    }
    // Graph 2 reports its own change, but the value is unchanged: nothing
    // is copied back to graph 1.
    EXPECT_EQ(firstEvents, std::string(c.key) == "Marker2:Z" ? 1 : 0) << c.what;
  }
}

const std::vector<std::string> kSpectrogramScript = {
    "import numpy",
    "class Spectrogram:",
    "  def __init__(self): self.mode = 'fill'; self.seen = []",
    "  def __getattr__(self, name):",
    "    if not name.startswith('OnMg'): raise AttributeError(name)",
    "    return lambda *args: None",
    "  def OnGetHeader(self, Name):",
    "    return {'XNum': 400, 'XScale': 400, 'XStart': 0, 'XUnit': 'Hz', 'YScale': 100,",
    "            'YStart': -100, 'YUnit': 'dBm', 'ZNum': 20}.get(Name, '')",
    "  def OnChangeHeader(self, x, y, z): return (x, y, z)",
    "  def OnDrawXLabel(self, *texts): return texts",
    "  def OnDrawYLabel(self, *texts): return texts",
    "  def OnDrawZLabel(self, *texts): return texts",
    "  def OnDrawMarkerText(self, t1, x1, y1, z1, t2, x2, y2, z2): return (x1, y1, z1, x2, y2, z2)",
    "  def OnSetMarkerTextColor(self, z, xn, color): return color",
    "  def OnDrawMarkerMark(self, Width, Height, PaintBoxCanvas, X, Y):",
    "    self.mark = (Width, Height, X, Y)",
    "    return (X + 1, Y)",
    "  def OnGetMinMax(self, Z, n0, n1): return (n0, n0, -42.0, -42.0)",
    "  def OnGetPointsWithMask(self, Z, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask):",
    "    self.seen.append((Points.dtype.name, DataMin.dtype.name, Mask.dtype.name, len(Points), PointNum))",
    "    if self.mode == 'fill':",
    "      DataMax[p0:p1 + 1] = -50.0",
    "      DataMin[p0:p1 + 1] = -60.0",
    "    elif self.mode == 'resize':",
    "      DataMax.resize(3, refcheck=False)",
    "    elif self.mode == 'dtype':",
    "      DataMax.dtype = numpy.float32",
    "    return (0, 2.5)",
    "  def OnDraw(self, Width, Height, BitmapCanvas, Points):",
    "    self.drawn = (Width, len(Points), Points.dtype.name)",
    "spectrogram = Spectrogram()",
};

TEST_F(ColorFormTest, ScriptServesHeaderAndFramesThroughTheGlue) {
  Exec(kSpectrogramScript);
  ASSERT_EQ(form->Bind("spectrogram"), 0);
  TTavikColor& g = *form->TavikColor1;
  g.Open();
  ASSERT_EQ(g.Header().xNum, 400);
  g.Roll();
  EXPECT_EQ(Eval("spectrogram.seen[-1][:3]"), "('int32', 'float64', 'int32')");
  EXPECT_EQ(Eval("spectrogram.seen[-1][3] == spectrogram.seen[-1][4] + 1"), "True");
  EXPECT_EQ(Eval("spectrogram.drawn[0] + 1 == spectrogram.drawn[1]"), "True");
  EXPECT_EQ(Eval("spectrogram.drawn[2]"), "int32");

  // A resized array is refused: an error on the message line, no copy.
  Exec({"spectrogram.mode = 'resize'"});
  shell.errorText.clear();
  g.Roll();
  EXPECT_NE(shell.Read(shell.errorText).find("length"), std::string::npos) << shell.Read(shell.errorText);

  // So is an array whose element type the script changed.
  Exec({"spectrogram.mode = 'dtype'"});
  shell.errorText.clear();
  g.Roll();
  EXPECT_FALSE(shell.Read(shell.errorText).empty());
  Exec({"spectrogram.mode = 'fill'"});

  // The marker value comes from GetMinMax, the readout from DrawMarkerText.
  g.SetMenuValue("Marker1", "On");
  EXPECT_DOUBLE_EQ(g.GetMarkerY(1), -42);
  EXPECT_EQ(g.LabelText("LabelMarkerY"), "-42 dBm");
  // The mark handler sees the marker's place and moves it a pixel right.
  EXPECT_EQ(Eval("spectrogram.mark[:2]"), "(" + std::to_string(g.ShowBitmap().width()) + ", " +
                                                std::to_string(g.ShowBitmap().height()) + ")");
  EXPECT_EQ(g.GetMarkerPos(1).x(), std::stoi(Eval("spectrogram.mark[2]")) + 1);

  ASSERT_EQ(form->Unbind(), 0);
  Exec({"spectrogram.seen = []"});
  g.Roll();
  EXPECT_EQ(Eval("spectrogram.seen"), "[]");
}

}  // namespace
}  // namespace tavik::testing
