#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QColor>

#include "graphs/unit_time.h"
#include "graphs/unit_wave.h"
#include "shell/module_constants.h"
#include "shell/view_modules.h"
#include "tavik/color_names.h"
#include "widgets/colors.h"
#include "view_module_fixture.h"

namespace tavik::testing {
namespace {

using graphs::TTavikTime;

// A trajectory of 100 points over 1 s; the script records the graph and the
// reason of each Draw and each grid drawing, and marks the picture with a red
// square that moves one square to the right at each Draw.
const std::vector<std::string> kTrajectoryScript = {
    "import canvastest",
    "class Trajectory:",
    "  def __init__(self): self.draws = []; self.masks = []; self.znum = 1; self.xnum = 100",
    "  def __getattr__(self, name):",
    "    if not name.startswith('OnMg'): raise AttributeError(name)",
    "    return lambda *args: None",
    "  def OnGetHeader(self, Trace, Name):",
    "    return {'XNum': self.xnum, 'XScale': 1, 'XStart': 0, 'XUnit': 's', 'YScale': 2, 'YStart': -1,",
    "            'YUnit': 'V' if Trace == 1 else 'A', 'ZNum': self.znum}.get(Name, '')",
    "  def OnMgDrawMask(self, Graph, Width, Height, BitmapCanvas): self.masks.append(Graph)",
    "  def OnMgDraw(self, Graph, Width, Height, BitmapCanvas):",
    "    self.draws.append((Graph, measTime.GetReason(8, Graph)))",
    "    x = 4 * len(self.draws)",
    "    canvastest.FillRect(BitmapCanvas, x, 0, x + 4, 4, 'Red')",
    "trajectory = Trajectory()",
};

class MeasTimeTest : public ViewModuleTest {
 protected:
  MeasTimeTest() : ViewModuleTest("measTime", FillMeasTimeRows, TimeReasonConstants()) {}

  // A shown view in slot 8 with `graphs` graphs, bound to the trajectory
  // script and opened.
  TFormTime& BoundView(int graphs = 1) {
    Exec({"measTime.Create(8, 0, 0, 600, 500)", "measTime.SetGraphNum(8, " + std::to_string(graphs) + ")"});
    Exec(kTrajectoryScript);
    Exec({"measTime.Bind(8, 'trajectory')", "measTime.Open(8)", "trajectory.draws = []",
          "trajectory.masks = []"});
    return *module->Forms().FormAs<TFormTime>(8);
  }
  static bool Red(const QImage& image, int x, int y) { return image.pixel(x, y) == QColor(255, 0, 0).rgb(); }
};

TEST_F(MeasTimeTest, MethodTableInOrderWithItsDocumentation) {
  EXPECT_EQ(Rows().RowCount(), 34u);
  EXPECT_EQ(FunctionNames("[6:17]"),
            "['Bind', 'Unbind', 'SetNotesPixelAlign', 'DrawNotes', 'SetMenuValue', 'GetMenuValue', 'GetProperty', "
            "'GetBackgroundColor', 'GetTraceColor', 'GetTrace2Color', 'GetReason']");
  EXPECT_EQ(FunctionNames("[17:29]"),
            "['Open', 'Change', 'Start', 'Stop', 'Roll', 'Block', 'BlockDraw', 'Draw', 'Redraw', 'BeginUpdate', "
            "'EndUpdate', 'DrawMarker']");
  EXPECT_EQ(FunctionNames("[29:]"), "['TToTnFree', 'TToTn', 'TnToT', 'XToXp', 'YToYp']");
  EXPECT_EQ(Eval("[f.__doc__ for f in (measTime.GetBackgroundColor, measTime.GetTraceColor, "
                 "measTime.GetTrace2Color, measTime.GetReason, measTime.TToTn)]"),
            "['GetBackgroundColory', 'GetTraceColory', 'GetTrace2Colory', 'GetReason', 'TToTn']");
  EXPECT_EQ(Eval("[n for n in vars(measTime) if callable(getattr(measTime, n)) and n != 'error' and "
                 "getattr(measTime, n).__doc__ != n]"),
            "['GetBackgroundColor', 'GetTraceColor', 'GetTrace2Color']");
  EXPECT_NE(ArgumentError("measTime.BlockDraw()").find("BlockDraw"), std::string::npos);
  EXPECT_EQ(Eval("len([n for n in vars(measTime) if n.startswith('REASON_')])"), "9");
}

TEST_F(MeasTimeTest, RefusalsAndTheClassCheck) {
  Exec({"measTime.Create(8, 0, 0, 0, 0)"});
  module->Forms().Adopt(9, std::make_unique<TFormWave>(module->Shell(), module->Shell().AppPalette()));
  struct Case {
    const char* call;
    const char* outcome;
  } cases[] = {
      {"measTime.GetTraceColor(9)", "SystemError"},  // another kind of view
      {"measTime.Open(7)", "SystemError"},           // empty
      {"measTime.Draw(8, 1, 2)", "SystemError"},     // graph 2 never made
      {"measTime.TToTn(8, 0.5, 3)", "SystemError"},
      {"measTime.Unbind(9)", "ok"},
      {"measTime.Create(26, 0, 0, 0, 0)", "SystemError"},
      {"measTime.Draw(8, 1, 1)", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.call), c.outcome) << c.call;
  EXPECT_EQ(Eval("measTime.GetMenuValue(9, 'Z')"), "(-100, '')");
  EXPECT_TRUE(module->Forms().FormAs<TFormTime>(8)->isHidden());
}

TEST_F(MeasTimeTest, FlagsReadOnceAndHandedToEveryGraph) {
  BoundView(2);
  // Change redraws the grid only with its flag, which defaults to 0.
  Exec({"trajectory.xnum = 200", "measTime.Change(8)"});
  EXPECT_EQ(Eval("trajectory.masks"), "[]");
  Exec({"trajectory.xnum = 300", "measTime.Change(8, 5)"});
  EXPECT_EQ(Eval("trajectory.masks"), "[2, 1]");
  // Draw redraws the grid by default, Draw(h, 0) does not.
  Exec({"trajectory.masks = []", "measTime.Draw(8)", "measTime.Draw(8, 0)", "measTime.Redraw(8)"});
  EXPECT_EQ(Eval("trajectory.masks"), "[2, 1, 2, 1]");
}

TEST_F(MeasTimeTest, RollClearsThePictureUnlessToldNot) {
  TTavikTime& g = *BoundView().Graph(1);
  Exec({"measTime.Roll(8)", "measTime.Roll(8)"});
  EXPECT_FALSE(Red(g.WorkBitmap(), 5, 1));  // the first Roll's square is gone
  EXPECT_TRUE(Red(g.WorkBitmap(), 9, 1));
  Exec({"measTime.Roll(8, 0)"});
  EXPECT_TRUE(Red(g.WorkBitmap(), 9, 1));
  EXPECT_TRUE(Red(g.WorkBitmap(), 13, 1));
  EXPECT_TRUE(Red(g.OutputBitmap(), 13, 1));
}

TEST_F(MeasTimeTest, ReasonsSeenByTheScriptsDraw) {
  BoundView(2);
  Exec({"measTime.Roll(8)", "measTime.BlockDraw(8, 1, 1)", "measTime.Draw(8, 1, 2)", "measTime.BeginUpdate(8)",
        "measTime.Draw(8)", "measTime.Redraw(8)"});
  EXPECT_EQ(Eval("trajectory.draws"), "[(2, 2), (1, 2), (1, 3), (2, 0)]");
  Exec({"trajectory.draws = []", "measTime.EndUpdate(8, 1)"});
  EXPECT_EQ(Eval("trajectory.draws"), "[(2, 8), (1, 8)]");
  EXPECT_EQ(Eval("trajectory.masks[-2:]"), "[2, 1]");
  EXPECT_EQ(Eval("measTime.GetReason(8)"), "0");
}

TEST_F(MeasTimeTest, BlockSetsTheFrameRangeAndDrawsNothing) {
  BoundView();
  Exec({"trajectory.znum = 4", "measTime.Block(8)"});
  EXPECT_EQ(Eval("trajectory.draws"), "[]");
  EXPECT_EQ(Eval("measTime.GetMenuValue(8, 'Z:_Range_')"), "(0, 'INT,-3,0')");
}

TEST_F(MeasTimeTest, SettingsWalkBothGraphsForEveryName) {
  TFormTime& view = BoundView(2);
  EXPECT_EQ(Eval("measTime.SetMenuValue(8, 'Scale:Square', 'On')"), "0");
  EXPECT_TRUE(view.Graph(1)->Square());
  EXPECT_TRUE(view.Graph(2)->Square());
  // The name measColor keeps to graph 1 reaches graph 2 here.
  const std::string code = Eval("measTime.SetMenuValue(8, 'Marker:SearchMax', '', 2)");
  EXPECT_EQ(code, std::to_string(view.Graph(2)->ErrorCode()));
  EXPECT_NE(code, "0");
}

TEST_F(MeasTimeTest, ColoursOfTheChosenGraph) {
  TFormTime& view = BoundView(2);
  Exec({"measTime.SetMenuValue(8, 'BackgroundColor', 'White', 1)"});
  auto name = [](ui::TColor color) { return ColorIdentToName(ui::ColorToIdent(color)); };
  for (int graph : {1, 2}) {
    const TTavikTime& g = *view.Graph(graph);
    const std::string args = "(8, " + std::to_string(graph) + ")";
    EXPECT_EQ(Eval("measTime.GetBackgroundColor" + args), name(g.BackgroundColor())) << graph;
    EXPECT_EQ(Eval("measTime.GetTraceColor" + args), name(g.TraceColor())) << graph;
    EXPECT_EQ(Eval("measTime.GetTrace2Color" + args), name(g.Trace2Color())) << graph;
  }
  EXPECT_NE(Eval("measTime.GetBackgroundColor(8, 1)"), Eval("measTime.GetBackgroundColor(8, 2)"));
  EXPECT_EQ(Eval("measTime.GetBackgroundColor(8, 0)"), Eval("measTime.GetBackgroundColor(8, 1)"));
}

TEST_F(MeasTimeTest, PropertiesAreTheGraphsOwn) {
  TTavikTime& g = *BoundView().Graph(1);
  Exec({"measTime.SetMenuValue(8, 'Marker1', 'On')", "measTime.SetMenuValue(8, 'Marker2', 'On')",
        "measTime.SetMenuValue(8, 'Marker1:T', '0.25')", "measTime.DrawMarker(8)", "p = measTime.GetProperty(8)"});
  EXPECT_EQ(Eval("len(p)"), "48");
  EXPECT_EQ(Eval("'Z' in p"), "True");
  ExpectEntries("p", g.Properties());
  EXPECT_EQ(Eval("p['BackgroundColor'] == measTime.GetBackgroundColor(8)"), "True");
  EXPECT_EQ(Eval("p['TNum'], p['TUnit'], p['YUnit']"), "(100, 's', 'A')");
  EXPECT_EQ(Eval("p['MarkerT1'] > 0"), "True");
}

TEST_F(MeasTimeTest, ConversionsPassTheGraphsResults) {
  TTavikTime& g = *BoundView().Graph(1);
  for (const char* square : {"Off", "On"}) {
    Exec({std::string("measTime.SetMenuValue(8, 'Scale:Square', '") + square + "')"});
    EXPECT_EQ(Eval("measTime.XToXp(8, 0.3)"), std::to_string(g.XToXp(0.3))) << square;
    EXPECT_EQ(Eval("measTime.YToYp(8, -0.4)"), std::to_string(g.YToYp(-0.4))) << square;
  }
  EXPECT_EQ(Eval("measTime.TToTnFree(8, 2.5)"), std::to_string(g.TToTnFree(2.5)));
  EXPECT_EQ(Eval("measTime.TToTn(8, 2.5)"), "99");
  EXPECT_EQ(Eval("measTime.TnToT(8, 25)"), "0.25");
}

}  // namespace
}  // namespace tavik::testing
