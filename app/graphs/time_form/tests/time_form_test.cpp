#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "graph_form_fixture.h"
#include "graphs/unit_time.h"

namespace tavik::testing {
namespace {

using graphs::TTavikTime;

// A time view; FeedHeaders gives both graphs a header from C++ (trace 1
// and trace 2 read the same table).
class TimeFormTest : public GraphFormTest<TFormTime> {
 protected:
  TimeFormTest() {
    header = {{"XNum", "1000"}, {"XScale", "1"}, {"XStart", "0"}, {"XUnit", "s"},
              {"YScale", "2"},  {"YStart", "-1"}, {"YUnit", "V"},  {"ZNum", "5"}};
  }
};

TEST_F(TimeFormTest, BindOutsideTheViewSlotsIsRefused) {
  for (int tag : {5, 16}) {
    form->SetTag(tag);
    EXPECT_EQ(form->Bind("obj"), -200);
    EXPECT_EQ(form->Unbind(), -200);
  }
}

TEST_F(TimeFormTest, SecondGraphStartsWithDefaultsButTheBorderColour) {
  EXPECT_EQ(form->windowTitle().toStdString(), "FormTime");
  form->SetBorderColor("Red");
  form->InvertColor(true);
  form->SetGraphNum(2);
  TTavikTime* second = form->Graph(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Settings().Value("BorderColor"), "Red");
  EXPECT_EQ(second->Settings().Value("BackgroundColor"), "Black");
  EXPECT_EQ(form->Graph(1)->Settings().Value("BackgroundColor"), "White");
  form->InvertColor(false);
  form->InvertColor(true);
  EXPECT_EQ(second->Settings().Value("BackgroundColor"), "White");
  form->SetGraphNum(1);
  form->SetGraphNum(2);
  EXPECT_EQ(form->Graph(2), second);
  form->SetGraphNum(5);  // only the two slots take part
  EXPECT_EQ(form->GraphIndex(*second), 2);
}

TEST_F(TimeFormTest, TwoGraphsShareTheBorderPanelAfterAResize) {
  form->SetGraphNum(2);
  form->SetBounds(0, 0, 600, 400);
  const int half = (form->PanelBorder->ClientHeight() + 15) / 2;
  EXPECT_EQ(form->PanelGraph1->Height(), half);
  EXPECT_EQ(form->PanelGraph2->Height(), half);
  EXPECT_EQ(form->Graph(2)->Height(), half);
}

TEST_F(TimeFormTest, LinkingRules) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> header2;
    const char* key;
    const char* value;
    bool linked;
  } cases[] = {
      {"marker off", {}, "Marker2", "Off", true},
      {"delta marker", {}, "Marker:DeltaMarker", "On", true},
      {"marker time, same axis", {}, "Marker1:T", "0.25", true},
      {"marker time, other start", {{"XStart", "1"}}, "Marker1:T", "0.25", false},
      {"marker time, other extent", {{"XScale", "2"}}, "Marker2:T", "0.25", false},
      {"frame", {}, "Z", "-2", false},
      {"square", {}, "Scale:Square", "On", false},
  };
  for (const Case& c : cases) {
    NewForm();
    form->SetGraphNum(2);
    FeedHeaders(c.header2);
    for (int g : {1, 2}) {
      form->Graph(g)->SetMenuValue("Marker1", "On");
      form->Graph(g)->SetMenuValue("Marker2", "On");
    }
    std::vector<std::string> reached;
    auto* second = form->Graph(2);
    auto forward = second->OnChangeMenuValue;
    second->OnChangeMenuValue = [&](graphs::TTavikGraph& g, const std::string& name, const std::string& value) {
      reached.push_back(name);
      forward(g, name, value);
    };
    int secondTimeEvents = 0;
    second->OnMarkerTChange = [&](TTavikTime&, int) { ++secondTimeEvents; };
    ASSERT_EQ(form->Graph(1)->SetMenuValue(c.key, c.value), graphs::kMenuDone) << c.what;
    const bool copied = std::find(reached.begin(), reached.end(), c.key) != reached.end();
    EXPECT_EQ(copied, c.linked) << c.what;
    if (c.linked) {
      std::string value1, value2;
      form->Graph(1)->GetMenuValue(c.key, value1);
      second->GetMenuValue(c.key, value2);
      EXPECT_EQ(value2, value1) << c.what;
    }
    EXPECT_EQ(secondTimeEvents, 0) << c.what;
  }
}

const std::vector<std::string> kTimeScript = {
    "import canvastest",
    "class Trajectory:",
    "  def __init__(self):",
    "    self.draws = []; self.kept = None; self.flags = (0, 0, 0, 0); self.buffers = 0",
    "  def __getattr__(self, name):",
    "    if not name.startswith('OnMg'): raise AttributeError(name)",
    "    return lambda *args: None",
    "  def OnGetHeader(self, Trace, Name):",
    "    return {'XNum': 100, 'XScale': 1, 'XStart': 0, 'XUnit': 's', 'YScale': 2, 'YStart': -1,",
    "            'YUnit': 'V' if Trace == 1 else 'A', 'ZNum': 1}.get(Name, '')",
    "  def OnChangeHeader(self, t, x, y, z): return tuple(a or b for a, b in zip((t, x, y, z), self.flags))",
    "  def OnChangeBufferSize(self): self.buffers += 1",
    "  def OnGetMinMax(self, Trace, Z, n0, n1): return (n0, n0, n0 * 0.01, n0 * (0.02 if Trace == 1 else 0.1))",
    "  def OnDrawMarkerText(self, type1, t1, x1, y1, type2, t2, x2, y2): return ('T=' + t1, x1, y1, t2, x2, y2)",
    "  def OnSetMarkerTextColor(self, markerTn, colorStr): return 'Lime'",
    "  def OnDraw(self, Width, Height, BitmapCanvas):",
    "    self.draws.append((Width, Height, canvastest.IsLive(BitmapCanvas)))",
    "    self.kept = BitmapCanvas",
    "    canvastest.FillRect(BitmapCanvas, 0, 0, 4, 4, 'Red')",
    "trajectory = Trajectory()",
};

TEST_F(TimeFormTest, DrawEventsReachTheScriptsDrawWithTheGraphsReason) {
  Exec(kTimeScript);
  ASSERT_EQ(form->Bind("trajectory"), 0);
  TTavikTime& g = *form->TavikTime1;
  g.Open();
  ASSERT_EQ(g.Time().tNum, 100);
  EXPECT_EQ(g.YAxis().yUnit, "A");
  // The reason of each call, read from C++ while the script's Draw runs.
  std::vector<int> reasons;
  for (auto* event : {&g.OnDraw, &g.OnRoll, &g.OnBlock}) {
    auto forward = *event;
    *event = [forward, &reasons](TTavikTime& sender, ui::TCanvas& canvas) {
      reasons.push_back(sender.GetReason());
      forward(sender, canvas);
    };
  }
  Exec({"trajectory.draws = []"});
  g.Roll();
  g.BlockDraw();
  g.Draw();
  EXPECT_EQ(reasons, (std::vector<int>{graphs::REASON_ROLL, graphs::REASON_BLOCK, graphs::REASON_NONE}));
  const std::string size = std::to_string(g.WorkBitmap().width()) + ", " + std::to_string(g.WorkBitmap().height());
  EXPECT_EQ(Eval("trajectory.draws[0]"), "(" + size + ", True)");
  EXPECT_EQ(Eval("len(trajectory.draws)"), "3");
  EXPECT_EQ(g.WorkBitmap().pixel(1, 1), QColor(255, 0, 0).rgb());
  // The handle is refused once the call is over.
  EXPECT_EQ(ui::CanvasRegistry::Instance().Find(std::stoi(Eval("trajectory.kept"))), nullptr);
  EXPECT_EQ(Eval("canvastest.IsLive(trajectory.kept)"), "False");
}

TEST_F(TimeFormTest, ScriptAnswersMarkerValuesReadoutAndHeaderFlags) {
  Exec(kTimeScript);
  ASSERT_EQ(form->Bind("trajectory"), 0);
  TTavikTime& g = *form->TavikTime1;
  g.Open();
  g.SetMenuValue("Marker1", "On");
  g.SetMenuValue("Marker1:T", "0.5");
  EXPECT_DOUBLE_EQ(g.GetMarkerX(1), 1.0);
  EXPECT_DOUBLE_EQ(g.GetMarkerY(1), 5.0);
  EXPECT_EQ(g.LabelText("LabelMarkerT"), "T=500 ms");
  EXPECT_EQ(g.LabelText("LabelMarkerY"), "5 A");
  EXPECT_EQ(g.Label("LabelMarkerT")->Font().color, ui::clLime);

  // (1, 0, 0, 0) from ChangeHeader forces a time-axis change.
  Exec({"trajectory.buffers = 0", "trajectory.flags = (1, 0, 0, 0)"});
  g.Change();
  EXPECT_EQ(Eval("trajectory.buffers"), "1");
  Exec({"trajectory.flags = (0, 0, 0, 0)"});
  g.Change();
  EXPECT_EQ(Eval("trajectory.buffers"), "1");

  // A result of the wrong shape is shown and writes no flag.
  Exec({"trajectory.flags = None"});
  shell.errorText.clear();
  g.Change();
  EXPECT_FALSE(shell.Read(shell.errorText).empty());
  EXPECT_EQ(Eval("trajectory.buffers"), "1");
}

TEST_F(TimeFormTest, ObjectWithOnlyMgMethodsGetsTheGraphNumber) {
  Exec({"class Mg:",
        "  def __init__(self): self.asked = set()",
        "  def __getattr__(self, name):",
        "    if not name.startswith('OnMg'): raise AttributeError(name)",
        "    return lambda *args: None",
        "  def OnMgGetHeader(self, Graph, Trace, Name):",
        "    self.asked.add((Graph, Trace))",
        "    return {'XNum': 10, 'XScale': 1, 'YScale': 1}.get(Name, '')",
        "mg = Mg()"});
  ASSERT_EQ(form->Bind("mg"), 0);
  form->SetGraphNum(2);
  Exec({"mg.asked = set()"});
  form->Graph(2)->Open();
  EXPECT_EQ(Eval("sorted(mg.asked)"), "[(2, 1), (2, 2)]");
  Exec({"mg.asked = set()"});
  form->Graph(1)->Open();
  EXPECT_EQ(Eval("sorted(mg.asked)"), "[(1, 1), (1, 2)]");
}

TEST_F(TimeFormTest, UnboundViewReadsBothMarkerValuesAsZero) {
  form->SetGraphNum(2);
  FeedHeaders();
  TTavikTime& g = *form->TavikTime1;
  g.SetMenuValue("Marker1", "On");
  g.SetMenuValue("Marker1:T", "0.5");
  EXPECT_EQ(g.GetMarkerX(1), 0);
  EXPECT_EQ(g.GetMarkerY(1), 0);
}

}  // namespace
}  // namespace tavik::testing
