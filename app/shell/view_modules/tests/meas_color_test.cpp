#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "graphs/unit_color.h"
#include "graphs/unit_time.h"
#include "readout/unit_readout.h"
#include "shell/module_constants.h"
#include "shell/view_modules.h"
#include "view_module_fixture.h"

namespace tavik::testing {
namespace {

using graphs::TTavikColor;

// A spectrogram of 320 points a frame and 24 frames; the script records the
// graph and its reason at each frame fetched and each picture drawn, and the
// order in which the graphs echo a setting.
const std::vector<std::string> kSpectrogramScript = {
    "class Spectrogram:",
    "  def __init__(self): self.draws = []; self.fetches = []; self.echoes = []",
    "  def __getattr__(self, name):",
    "    if not name.startswith('OnMg'): raise AttributeError(name)",
    "    return lambda *args: None",
    "  def OnGetHeader(self, Name):",
    "    header = {'XNum': 320, 'XScale': 320, 'XUnit': 'Hz', 'YStart': -100, 'YScale': 100, 'YUnit': 'dBm'}",
    "    return header.get(Name, 24 if Name == 'ZNum' else '')",
    "  def OnChangeHeader(self, x, y, z): return (x, y, z)",
    "  def OnGetMinMax(self, Z, n0, n1): return (n0, n0, -42.0, -42.0)",
    "  def OnMgGetPointsWithMask(self, Graph, Z, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask):",
    "    self.fetches.append((Graph, measColor.GetReason(6, Graph)))",
    "    DataMax[p0:p1 + 1] = -50.0",
    "    DataMin[p0:p1 + 1] = -60.0",
    "    return (0, 0.0)",
    "  def OnMgDraw(self, Graph, Width, Height, BitmapCanvas, Points):",
    "    self.draws.append((Graph, measColor.GetReason(6, Graph)))",
    "  def OnMgChangeMenuValue(self, Graph, Name, Value):",
    "    if Name == 'ZGap': self.echoes.append(Graph)",
    "spectrogram = Spectrogram()",
};

class MeasColorTest : public ViewModuleTest {
 protected:
  MeasColorTest() : ViewModuleTest("measColor", FillMeasColorRows, ColorReasonConstants()) {}

  // A shown view in slot 6 with `graphs` graphs, bound to the spectrogram
  // script and opened.
  TFormColor& BoundView(int graphs = 1) {
    Exec({"measColor.Create(6, 0, 0, 600, 500)", "measColor.SetGraphNum(6, " + std::to_string(graphs) + ")"});
    Exec(kSpectrogramScript);
    Exec({"measColor.Bind(6, 'spectrogram')", "measColor.Open(6)", "spectrogram.draws = []",
          "spectrogram.fetches = []"});
    return *module->Forms().FormAs<TFormColor>(6);
  }
};

TEST_F(MeasColorTest, MethodTableInOrderWithItsDocumentation) {
  EXPECT_EQ(Rows().RowCount(), 44u);
  EXPECT_EQ(FunctionNames("[6:15]"),
            "['Bind', 'Unbind', 'SetNotesPixelAlign', 'DrawNotes', 'SetMenuValue', 'GetMenuValue', 'GetProperty', "
            "'GetBackgroundColor', 'GetReason']");
  EXPECT_EQ(FunctionNames("[15:30]"),
            "['Open', 'Change', 'Start', 'Release', 'Stop', 'Roll', 'Block', 'Draw', 'InvertTrigger', 'Redraw', "
            "'BeginUpdate', 'EndUpdate', 'DrawMarker', 'RedrawArea', 'XToXnFree']");
  EXPECT_EQ(FunctionNames("[30:]"),
            "['XToXn', 'XnToX', 'XnToXpOld', 'XnToXpFree', 'XnToXp', 'XnToXpClip', 'XpToXnFree', 'XpToXn', "
            "'XpToXnMax', 'DataToC', 'ZnToZpOld', 'ZnToZp', 'ZnToZpClip', 'ZpToZn']");
  EXPECT_EQ(Eval("[n for n in vars(measColor) if callable(getattr(measColor, n)) and n != 'error' and "
                 "getattr(measColor, n).__doc__ != n]"),
            "['GetBackgroundColor']");
  EXPECT_EQ(Eval("measColor.GetBackgroundColor.__doc__"), "GetBackgroundColory");
  EXPECT_NE(ArgumentError("measColor.RedrawArea(6, 1, 2)").find("RedrawArea"), std::string::npos);
  EXPECT_EQ(Eval("len([n for n in vars(measColor) if n.startswith('REASON_')])"), "8");
}

TEST_F(MeasColorTest, PlacementRefusalsAndRelease) {
  Exec({"measColor.Create(6, 0, 0, 0, 0)"});
  TFormColor* view = module->Forms().FormAs<TFormColor>(6);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isHidden());
  Exec({"measColor.SetBounds(6, 10, 20, 300, 200)"});
  const MainWindowOrigin origin = shell.MainWindowPlacement();
  EXPECT_FALSE(view->isHidden());
  EXPECT_EQ(view->Left(), origin.left + 10);
  EXPECT_EQ(view->Top(), origin.clientTop + 20);
  EXPECT_EQ(view->Width(), 300);
  EXPECT_EQ(view->Height(), 200);

  module->Forms().Adopt(8, std::make_unique<TFormTime>(module->Shell(), module->Shell().AppPalette()));
  struct Case {
    const char* call;
    const char* outcome;
  } cases[] = {
      {"measColor.Open(7)", "SystemError"},          // empty
      {"measColor.Open(8)", "SystemError"},          // a time view
      {"measColor.GetProperty(6, 2)", "SystemError"},  // graph 2 never made
      {"measColor.XnToX(6, 1, 3)", "SystemError"},
      {"measColor.Unbind(8)", "ok"},
      {"measColor.Destroy(5)", "SystemError"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.call), c.outcome) << c.call;
  for (const char* call : {"measColor.GetMenuValue(7, 'ZGap')", "measColor.GetMenuValue(8, 'ZGap')"})
    EXPECT_EQ(Eval(call), "(-100, '')") << call;

  // Graph 2 kept after going back to one graph: read, but not acted on.
  Exec({"measColor.SetGraphNum(6, 2)", "measColor.SetGraphNum(6, 1)"});
  EXPECT_EQ(Outcome("measColor.GetProperty(6, 2)"), "ok");
  EXPECT_EQ(Outcome("measColor.Open(6, 2)"), "ok");

  // Destroy releases a readout table as well.
  auto readout = std::make_unique<TFormReadout>(module->Shell(), module->Shell().AppPalette());
  QPointer<QWidget> kept(readout.get());
  module->Forms().Adopt(16, std::move(readout));
  Exec({"measColor.Destroy(16)"});
  EXPECT_EQ(module->Forms().Form(16), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(kept.isNull());
}

TEST_F(MeasColorTest, SettingsWalkAndTheFirstGraphNames) {
  TFormColor& view = BoundView(2);
  Exec({"spectrogram.echoes = []"});
  const std::string code = Eval("measColor.SetMenuValue(6, 'ZGap', '3')");
  EXPECT_EQ(Eval("sorted(set(spectrogram.echoes), key=spectrogram.echoes.index)"), "[2, 1]");
  EXPECT_EQ(code, std::to_string(view.Graph(1)->ErrorCode()));
  EXPECT_EQ(view.Graph(1)->ZGap(), 3);
  EXPECT_EQ(view.Graph(2)->ZGap(), 3);
  // A refused value reports graph 1's code.
  EXPECT_NE(Eval("measColor.SetMenuValue(6, 'NoSuchSetting', '1')"), "0");

  view.Graph(2)->SetMenuValue("Marker1", "On");
  view.Graph(2)->SetMenuValue("ZGap", "1");
  EXPECT_EQ(Eval("measColor.SetMenuValue(6, 'marker:searchmax', '', 2)"), "0");
  EXPECT_EQ(view.Graph(2)->ErrorCode(), 0);
  EXPECT_EQ(view.Graph(2)->ZGap(), 1);  // nothing reached graph 2
}

TEST_F(MeasColorTest, SecondGraphMadeOnAShownViewIsLaidOut) {
  TFormColor& view = BoundView(2);
  const TTavikColor& second = *view.Graph(2);
  EXPECT_TRUE(second.isVisible());
  EXPECT_EQ(second.Width(), view.Graph(1)->Width());
  EXPECT_EQ(second.Height(), view.PanelGraph2->ClientHeight());
  EXPECT_FALSE(second.ImageBitmap().isNull());
}

TEST_F(MeasColorTest, ReasonsOfTheOperations) {
  BoundView(2);
  Exec({"measColor.Open(6, 1)", "measColor.Draw(6, 1)", "measColor.Redraw(6, 1)", "measColor.BeginUpdate(6, 1)",
        "measColor.Draw(6, 1)", "measColor.EndUpdate(6, 1)"});
  EXPECT_EQ(Eval("spectrogram.draws"), "[(1, 4), (1, 6), (1, 6), (1, 8)]");
  // Roll and Block fetch their frames under their own reasons.
  Exec({"spectrogram.fetches = []", "measColor.Roll(6, 2)"});
  EXPECT_EQ(Eval("set(spectrogram.fetches)"), "{(2, 2)}");
  Exec({"spectrogram.fetches = []", "measColor.Block(6)"});
  EXPECT_EQ(Eval("sorted(set(spectrogram.fetches))"), "[(1, 3), (2, 3)]");
  EXPECT_EQ(Eval("measColor.GetReason(6)"), "0");
}

TEST_F(MeasColorTest, PropertiesAreTheGraphsOwn) {
  TTavikColor& g = *BoundView().Graph(1);
  Exec({"p = measColor.GetProperty(6)"});
  EXPECT_EQ(Eval("len(p)"), "66");
  EXPECT_EQ(Eval("[p[k] for k in ('ActiveMarker', 'MarkerPosX', 'MarkerPosY', 'MarkerX', 'MarkerY', 'MarkerZ', "
                 "'MarkerT')]"),
            "[0, 0, 0, 0.0, 0.0, 0, 0.0]");
  Exec({"measColor.SetMenuValue(6, 'Marker1', 'On')", "measColor.SetMenuValue(6, 'Marker1:X', '100')",
        "measColor.SetMenuValue(6, 'Marker2', 'On')", "measColor.DrawMarker(6)", "p = measColor.GetProperty(6)"});
  ExpectEntries("p", g.Properties());
  EXPECT_EQ(Eval("p['XNum'], p['ZNum'], p['YUnit'], p['MarkerWidth']"), "(320, 24, 'dBm', 16)");
  EXPECT_EQ(Eval("p['MarkerX1'] == 100 and p['ActiveMarker'] != 0"), "True");
  EXPECT_EQ(Eval("p['BackgroundColor'] == measColor.GetBackgroundColor(6)"), "True");
}

TEST_F(MeasColorTest, ConversionsPassTheGraphsResults) {
  TTavikColor& g = *BoundView().Graph(1);
  EXPECT_EQ(Eval("measColor.XToXnFree(6, 123.4)"), std::to_string(g.Coords().XToXnFree(123.4)));
  EXPECT_EQ(Eval("measColor.XToXn(6, 1e6)"), "319");
  EXPECT_EQ(Eval("measColor.XnToX(6, 7)"), "7.0");
  EXPECT_EQ(Eval("measColor.XnToXpFree(6, 200)"), std::to_string(g.Coords().XnToXpFree(200)));
  EXPECT_EQ(Eval("measColor.XpToXnMax(6, 3)"), std::to_string(g.Coords().XpToXnMax(3)));
  EXPECT_EQ(Eval("measColor.DataToC(6, -50.0)"), "61");
  EXPECT_EQ(Eval("measColor.ZnToZp(6, -3)"), std::to_string(g.ZnToZp(-3)));
  EXPECT_EQ(Eval("measColor.ZpToZn(6, 2)"), std::to_string(g.ZpToZn(2)));
  // The Old transforms follow the area kept by Stop.
  Exec({"measColor.Stop(6)"});
  EXPECT_EQ(Eval("measColor.XnToXpOld(6, 200)"), std::to_string(g.SnapshotCoords().XnToXpFree(200)));
  EXPECT_NE(Eval("measColor.XnToXpOld(6, 200)"), "0");
  EXPECT_EQ(Eval("measColor.ZnToZpOld(6, -3)"), std::to_string(g.ZnToZpOld(-3)));
}

}  // namespace
}  // namespace tavik::testing
