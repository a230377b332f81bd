#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <QString>

#include "graphs/unit_wave.h"
#include "shell/module_constants.h"
#include "shell/view_modules.h"
#include "quiet_script.h"
#include "view_module_fixture.h"

namespace tavik::testing {
namespace {

using graphs::TTavikWave;

// A script object serving a 1 kHz spectrum of 1000 points that records the
// graphs it was asked for while drawing. Graph 2's X axis starts 5 Hz later,
// so that the view does not copy marker moves between the graphs.
const std::vector<std::string> kSpectrumScript = {
    "class Spectrum(Quiet):",
    "  def __init__(self): self.draws = []",
    "  def OnMgGetHeader(self, Graph, Trace, Name):",
    "    return {'XNum': 1000, 'XScale': 1000, 'XStart': 5 * (Graph - 1), 'XUnit': 'Hz', 'YScale': 100,",
    "            'YStart': -100, 'YUnit': 'dBm', 'ZNum': 1}.get(Name, '') if Trace == 1 else ''",
    "  def OnGetPointsWithMask(self, Trace, Z, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask):",
    "    n = Points[p0:p1 + 1]",
    "    DataMax[p0:p1 + 1] = -50 - (n % 100) * 0.1",
    "    DataMin[p0:p1 + 1] = DataMax[p0:p1 + 1] - 1",
    "    Mask[p0:p1 + 1] = 0",
    "    return (0, 0.0)",
    "  def OnMgDraw(self, Graph, *args): self.draws.append(Graph)",
    "spectrum = Spectrum()",
};

class MeasWaveTest : public ViewModuleTest {
 protected:
  MeasWaveTest() : ViewModuleTest("measWave", FillMeasWaveRows, WaveReasonConstants()) {}

  // A shown view in slot 6 bound to the spectrum script.
  TFormWave& BoundView() {
    Exec({"measWave.Create(6, 0, 0, 600, 500)"});
    Exec(kQuietBase);
    Exec(kSpectrumScript);
    Exec({"measWave.Bind(6, 'spectrum')"});
    return *module->Forms().FormAs<TFormWave>(6);
  }
};

TEST_F(MeasWaveTest, MethodTableInOrderWithNamesAsDocumentation) {
  EXPECT_EQ(Rows().RowCount(), 49u);
  EXPECT_EQ(FunctionNames("[:10]"),
            "['Create', 'Destroy', 'SetBounds', 'SetGraphNum', 'SetBorderVisible', 'SetBorderColor', 'Bind', "
            "'Unbind', 'GetProperty', 'GetBackgroundColor']");
  EXPECT_EQ(FunctionNames("[-3:]"), "['XpToXnMax', 'YToYp', 'YpToY']");
  EXPECT_EQ(NamesAsDocumentation(), "True");
  EXPECT_NE(ArgumentError("measWave.RedrawArea(6)").find("RedrawArea"), std::string::npos);
  EXPECT_EQ(Eval("(measWave.REASON_NONE, measWave.REASON_OPEN, measWave.REASON_TIMESTAMP)"), "(0, 4, 12)");
}

TEST_F(MeasWaveTest, RefusalsAndEdgeCases) {
  Exec({"measWave.Create(6, 0, 0, 0, 0)", "measWave.Create(7, 0, 0, 400, 300)"});
  struct Case {
    const char* call;
    const char* outcome;
  } cases[] = {
      {"measWave.SetBounds(16, 0, 0, 100, 100)", "SystemError"},   // readout slot, empty
      {"measWave.Create(5, 0, 0, 100, 100)", "SystemError"},       // outside the table
      {"measWave.Destroy(26)", "SystemError"},
      {"measWave.Destroy(8)", "SystemError"},                      // empty slot
      {"measWave.Open(6, 2)", "SystemError"},                      // graph 2 never made
      {"measWave.Open(6, 3)", "SystemError"},
      {"measWave.GetProperty(9)", "SystemError"},
      {"measWave.XnToX(6, 3, 2)", "SystemError"},
      {"measWave.Unbind(9)", "ok"},
      {"measWave.Open(6, 1)", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.call), c.outcome) << c.call;
  EXPECT_EQ(Eval("measWave.GetMenuValue(9, 'Grid:X')"), "(-100, '')");
  EXPECT_EQ(Eval("measWave.GetMenuValue(6, 'Grid:X', 2)"), "(-100, '')");

  // Hidden until given a size.
  auto* hidden = module->Forms().FormAs<TFormWave>(6);
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->isHidden());
  EXPECT_EQ(hidden->Tag(), 6);
  Exec({"measWave.SetBounds(6, 10, 20, 300, 200)"});
  EXPECT_FALSE(hidden->isHidden());
  EXPECT_EQ(hidden->width(), 300);
  Exec({"measWave.SetBounds(6, 10, 20, 0, 200)"});
  EXPECT_TRUE(hidden->isHidden());

  // Create, Destroy and Create again on one id work at once.
  Exec({"measWave.Destroy(7)", "measWave.Create(7, 0, 0, 0, 0)"});
  auto* again = module->Forms().FormAs<TFormWave>(7);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Tag(), 7);
}

TEST_F(MeasWaveTest, SecondGraphKeptAfterTheCountGoesBack) {
  TFormWave& view = BoundView();
  Exec({"measWave.SetGraphNum(6, 2)", "measWave.Open(6)", "measWave.SetGraphNum(6, 1)"});
  TTavikWave* second = view.Graph(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Eval("measWave.GetProperty(6, 2)['XNum']"), "1000");
  // Open on graph 2 does nothing while one graph is shown.
  second->SetMenuValue("Trace1:Z", "0");
  Exec({"spectrum.draws = []", "measWave.Open(6, 2)"});
  EXPECT_EQ(Eval("spectrum.draws"), "[]");
  Exec({"measWave.Open(6, 0)"});
  EXPECT_EQ(Eval("spectrum.draws"), "[1]");
}

TEST_F(MeasWaveTest, DrawVisitsTheSecondGraphFirst) {
  BoundView();
  Exec({"measWave.SetGraphNum(6, 2)", "measWave.Open(6)", "spectrum.draws = []", "measWave.Draw(6)"});
  EXPECT_EQ(Eval("spectrum.draws"), "[2, 1]");
  Exec({"spectrum.draws = []", "measWave.Draw(6, 1, 2)"});
  EXPECT_EQ(Eval("spectrum.draws"), "[2]");
  // A count above 2 walks the two slots.
  Exec({"measWave.SetGraphNum(6, 5)", "spectrum.draws = []", "measWave.Draw(6)"});
  EXPECT_EQ(Eval("spectrum.draws"), "[2, 1]");
  // A count of 0 acts on nothing and still answers None.
  Exec({"measWave.SetGraphNum(6, 0)", "spectrum.draws = []", "result = measWave.Draw(6)"});
  EXPECT_EQ(Eval("(spectrum.draws, result)"), "([], None)");
}

TEST_F(MeasWaveTest, FirstGraphOnlyKeysAndTheLastErrorCode) {
  TFormWave& view = BoundView();
  Exec({"measWave.SetGraphNum(6, 2)", "measWave.Open(6)"});
  for (int g : {1, 2}) view.Graph(g)->SetMenuValue("Marker1", "On");
  for (int g : {1, 2}) view.Graph(g)->SetMenuValue("Marker1:X", "150");
  const double before1 = view.Graph(1)->MarkerX(1), before2 = view.Graph(2)->MarkerX(1);
  EXPECT_EQ(Eval("measWave.SetMenuValue(6, 'Marker:SearchMax', '', 2)"), "0");
  EXPECT_DOUBLE_EQ(view.Graph(2)->MarkerX(1), before2);
  EXPECT_DOUBLE_EQ(view.Graph(1)->MarkerX(1), before1);
  EXPECT_EQ(Eval("measWave.SetMenuValue(6, 'marker:searchmax', '', 0)"), "0");
  EXPECT_NE(view.Graph(1)->MarkerX(1), before1);
  EXPECT_DOUBLE_EQ(view.Graph(2)->MarkerX(1), before2);
  // Every other key acts on both; the result is graph 1's code.
  EXPECT_EQ(Eval("measWave.SetMenuValue(6, 'Grid:X', 'On')"), "0");
  EXPECT_EQ(view.Graph(2)->Settings().Value("Grid:X"), "On");
  EXPECT_EQ(Eval("measWave.SetMenuValue(6, 'No:Such:Key', '1')"), "-100");
  EXPECT_EQ(Eval("measWave.GetMenuValue(6, 'Grid:X', 2)"), "(0, 'On')");
}

TEST_F(MeasWaveTest, PropertiesMatchTheGraphsGetters) {
  TFormWave& view = BoundView();
  Exec({"measWave.Open(6)"});
  TTavikWave& g = *view.Graph(1);
  g.SetMenuValue("Marker1", "On");
  g.SetMenuValue("Marker1:X", "250");
  g.SetMenuValue("Marker2", "On");
  g.SetMenuValue("Marker2:X", "600");
  g.SetMenuValue("Marker:Active", "0");
  Exec({"p = measWave.GetProperty(6)"});
  EXPECT_EQ(Eval("len(p)"), "64");
  EXPECT_EQ(Eval("(p['ActiveMarker'], p['MarkerPosX'], p['MarkerX'], p['MarkerY'])"), "(0, 0, 0.0, 0.0)");
  EXPECT_EQ(Eval("p['MarkerX1']"), "250.0");
  EXPECT_EQ(Eval("p['MarkerX2']"), "600.0");
  EXPECT_EQ(Eval("p['MarkerPosX1']"), std::to_string(g.MarkerPos(1).x()));
  EXPECT_EQ(Eval("p['DeltaPosY']"), std::to_string(g.DeltaPos().y()));
  EXPECT_EQ(Eval("p['XNum']"), std::to_string(g.Header().xNum));
  EXPECT_EQ(Eval("p['BackgroundColor'] == measWave.GetBackgroundColor(6)"), "True");
  EXPECT_EQ(Eval("measWave.GetTraceColor(6)"), "Yellow");
  // Every entry equals the graph's own property of that name.
  for (const char* name : TTavikWave::PropertyNames()) {
    const auto value = g.GetProperty(name);
    ASSERT_TRUE(value.has_value()) << name;
    std::string expected = std::visit(
        [](const auto& v) -> std::string {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::string>) return "'" + v + "'";
          else if constexpr (std::is_same_v<V, double>) return QString::number(v, 'g', 17).toStdString();
          else return std::to_string(v);
        },
        *value);
    EXPECT_EQ(Eval(std::string("p['") + name + "'] == (" + expected + ")"), "True") << name;
  }
  // The active marker's entries follow marker 2 once it is active.
  g.SetMenuValue("Marker:Active", "2");
  EXPECT_EQ(Eval("measWave.GetProperty(6)['MarkerX']"), "600.0");
  EXPECT_EQ(Eval("measWave.GetProperty(6)['MarkerPosX']"), std::to_string(g.MarkerPos(2).x()));
}

// A drawing step called from inside a graph event keeps the outer reason.
TEST_F(MeasWaveTest, NestedDrawKeepsTheReasonOfOpen) {
  BoundView();
  Exec({"reasons = []",
        "def draw_inside(Graph, *args):",
        "  reasons.append(measWave.GetReason(6, Graph))",
        "  if len(reasons) == 1:",
        "    measWave.Draw(6)",
        "spectrum.OnMgDraw = draw_inside",
        "measWave.Open(6)"});
  EXPECT_EQ(Eval("reasons"), "[4, 4]");
  EXPECT_EQ(Eval("measWave.GetReason(6)"), "0");
}

TEST_F(MeasWaveTest, ConversionsAndReasonPassTheGraphsValues) {
  TFormWave& view = BoundView();
  Exec({"measWave.Open(6)"});
  TTavikWave& g = *view.Graph(1);
  EXPECT_EQ(Eval("measWave.XToXn(6, 250.0)"), std::to_string(g.XToXn(250)));
  EXPECT_EQ(Eval("measWave.XnToXp(6, 500)"), std::to_string(g.XnToXp(500)));
  EXPECT_EQ(Eval("measWave.YToYp(6, -50.0)"), std::to_string(g.YToYp(-50)));
  EXPECT_EQ(Eval("measWave.XnToX(6, 10) == 10.0"), "True");
  EXPECT_EQ(Eval("measWave.GetReason(6)"), "0");
}

}  // namespace
}  // namespace tavik::testing
