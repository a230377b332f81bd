#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graph_form_fixture.h"
#include "graphs/unit_xytime.h"

namespace tavik::testing {
namespace {

using graphs::TTavikXyTime;

// An XY-time view (Tag 7): both graphs read a header from C++.
class XyTimeFormTest : public GraphFormTest<TFormXyTime> {
 protected:
  // Five points T 0..4 over X and Y 0..10; graph 2 with the entries of
  // second put over it (for its trace 2 also those of second2).
  void FeedXyHeaders(const std::map<std::string, std::string>& second = {},
                     const std::map<std::string, std::string>& second2 = {}) {
    const std::map<std::string, std::string> base = {{"TNum", "5"},   {"TScale", "5"},  {"TStart", "0"},
                                                     {"TStep", "1"},  {"XStart", "0"},  {"XScale", "10"},
                                                     {"YStart", "0"}, {"YScale", "10"}};
    for (int g : {1, 2}) {
      std::map<std::string, std::string> own = base;
      if (g == 2)
        for (const auto& [k, v] : second) own[k] = v;
      std::map<std::string, std::string> own2 = own;
      if (g == 2)
        for (const auto& [k, v] : second2) own2[k] = v;
      form->Graph(g)->OnGetHeader = [own, own2](graphs::TTavikGraph&, int trace, const std::string& name,
                                                std::string& value) {
        const auto& table = trace == 2 ? own2 : own;
        auto it = table.find(name);
        value = it == table.end() ? "" : it->second;
      };
      for (int trace : {1, 2}) form->Graph(g)->Change(trace, true);
    }
  }
};

TEST_F(XyTimeFormTest, SecondGraphIsMadeOnceAndKeepsItsSettings) {
  form->SetBorderColor("Red");
  form->SetGraphNum(2);
  TTavikXyTime* second = form->Graph(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Settings().Value("BorderColor"), "Red");
  second->SetMenuValue("Grid:X", "On");
  form->SetGraphNum(1);
  EXPECT_TRUE(form->PanelGraph2->isHidden());
  form->SetGraphNum(2);
  EXPECT_FALSE(form->PanelGraph2->isHidden());
  EXPECT_EQ(form->Graph(2), second);
  EXPECT_EQ(second->Settings().Value("Grid:X"), "On");
  EXPECT_EQ(form->GraphIndex(*second), 2);
  EXPECT_EQ(form->GraphIndex(*form->TavikXyTime1), 1);
  EXPECT_EQ(form->PanelGraph1->Height(), (form->PanelBorder->ClientRect().height() + 15) / 2);
}

TEST_F(XyTimeFormTest, LinkingTable) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> header2, trace2;  // graph 2's header, and of its trace 2
    std::pair<const char*, const char*> base;            // "Scale:XScale:Base" of graph 1 and 2
    const char* name;
    const char* key;  // under which graph 2 gets it; "" not linked
  } cases[] = {
      {"markers always", {{"XStart", "5"}, {"TScale", "4"}}, {}, {"Start", "Stop"}, "marker2", "marker2"},
      {"delta marker always", {{"YScale", "3"}}, {}, {"Start", "Stop"}, "Marker:DeltaMarker", "Marker:DeltaMarker"},
      {"marker T, same times", {{"XStart", "5"}}, {}, {"Center", "Center"}, "Marker1:T", "Link:Marker1:T"},
      {"marker T, trace 2 starts elsewhere", {}, {{"TStart", "1"}}, {"Center", "Center"}, "Marker1:T", ""},
      {"marker T, other extent", {{"TScale", "4"}}, {}, {"Center", "Center"}, "Marker2:T", ""},
      {"X centre, both Center", {}, {}, {"Center", "Center"}, "Scale:XCenter", "Scale:XCenter"},
      {"X start while the base is Center", {}, {}, {"Center", "Center"}, "Scale:XStart", ""},
      {"X start, both Start", {}, {}, {"start", "Start"}, "Scale:XStart", "Scale:XStart"},
      {"X stop, Stop and Center", {}, {}, {"Stop", "Center"}, "Scale:XStop", ""},
      {"X centre, other X start", {{"XStart", "1"}}, {}, {"Center", "Center"}, "Scale:XCenter", ""},
      {"X extent", {{"YStart", "1"}}, {}, {"Start", "Stop"}, "Scale:XScale", "Scale:XScale"},
      {"X extent, other X extent", {{"XScale", "20"}}, {}, {"Center", "Center"}, "Scale:XScale", ""},
      {"Y extent, other Y extent", {{"YScale", "20"}}, {}, {"Center", "Center"}, "Scale:YScale", ""},
      {"Y centre by the Y base", {}, {}, {"Start", "Stop"}, "Scale:YCenter", "Scale:YCenter"},
      {"not a linked name", {}, {}, {"Center", "Center"}, "Grid:X", ""},
  };
  for (const Case& c : cases) {
    NewForm();
    form->SetGraphNum(2);
    FeedXyHeaders(c.header2, c.trace2);
    form->Graph(1)->SetMenuValue("Scale:XScale:Base", c.base.first);
    form->Graph(2)->SetMenuValue("Scale:XScale:Base", c.base.second);
    EXPECT_EQ(form->LinkedKey(*form->Graph(1), *form->Graph(2), c.name), c.key) << c.what;
  }
}

// The copy itself: a linked marker moves without events on the other
// graph; a value the other graph holds already is not set there again.
TEST_F(XyTimeFormTest, LinkedChangesReachTheOtherGraph) {
  form->SetGraphNum(2);
  FeedXyHeaders();
  for (int g : {1, 2}) form->Graph(g)->SetMenuValue("Marker1", "On");
  int markerEvents = 0;
  form->Graph(2)->OnMarkerTChange = [&](TTavikXyTime&, int, int, const std::string&, double) { ++markerEvents; };
  form->Graph(1)->SetMenuValue("Marker1:T", "3");
  EXPECT_DOUBLE_EQ(form->Graph(2)->MarkerT(1), 3);
  EXPECT_EQ(markerEvents, 0);
  form->Graph(1)->SetMenuValue("Scale:XCenter", "6");
  std::string centre;
  form->Graph(2)->GetMenuValue("Scale:XCenter", centre);
  EXPECT_EQ(centre, "6");
  std::vector<std::string> names;
  form->Graph(2)->OnChangeMenuValue = [&](graphs::TTavikGraph&, const std::string& name, const std::string&) {
    names.push_back(name);
  };
  form->Graph(1)->SetMenuValue("Scale:XCenter", "6");
  EXPECT_TRUE(names.empty());
}

TEST_F(XyTimeFormTest, InvertColourAndBorderGoToTheSecondGraphFirst) {
  form->SetGraphNum(2);
  std::vector<int> order;
  for (int g : {1, 2})
    form->Graph(g)->OnChangeMenuValue = [&order, g](graphs::TTavikGraph&, const std::string& name, const std::string&) {
      if (name == "BackgroundColor" || name == "BorderColor") order.push_back(g);
    };
  form->InvertColor(true);
  form->SetBorderColor("Blue");
  EXPECT_EQ(order, (std::vector<int>{2, 1, 2, 1}));
  EXPECT_EQ(form->Graph(1)->Settings().Value("BackgroundColor"), "White");
}

TEST_F(XyTimeFormTest, BindOutsideTheViewSlotsIsRefused) {
  for (int tag : {5, 16}) {
    form->SetTag(tag);
    EXPECT_EQ(form->Bind("obj"), -200);
    EXPECT_EQ(form->Unbind(), -200);
  }
}

// Script lines of a base class that ignores the events it has no method for.
const std::vector<std::string> kQuietBase = {
    "class Quiet:",
    "  def __getattr__(self, name):",
    "    if not name.startswith('OnMg') or name[4:] in ('GetHeader', 'GetData'): raise AttributeError(name)",
    "    return lambda *args: None",
    "  def OnChangeHeader(self, Trace, t, x, y): return (t, x, y)",
    "  def OnDrawXLabel(self, *texts): return texts",
    "  def OnDrawYLabel(self, *texts): return texts",
};

// A script object serves the header and the points through the glue.
TEST_F(XyTimeFormTest, ScriptDataThroughTheGlue) {
  Exec(kQuietBase);
  Exec({
      "import numpy",
      "class Points(Quiet):",
      "  def __init__(self): self.mode = 'fill'; self.seen = []; self.valid = []",
      "  def OnGetHeader(self, Trace, Name):",
      "    return {'TNum': 4, 'TScale': 4, 'TStart': 0, 'TStep': 1, 'XStart': 0, 'XScale': 10,",
      "            'YStart': 0, 'YScale': 10}.get(Name, '')",
      "  def OnMgGetData(self, Graph, Trace, DataX, DataY, Mask, Attribute, Symbol):",
      "    self.seen.append((Graph, Trace, DataX.dtype.name, Mask.dtype.name, len(DataX), len(Symbol),",
      "                      float(DataX[0]), int(Mask[0])))",
      "    if Trace == 2: return (1, 0.0)",
      "    if self.mode == 'fill':",
      "      DataX[:] = [1, 2, 3, 4]; DataY[:] = [5, 6, 7, 8]; Mask[:] = 0",
      "      Attribute[:] = [1, -2147483647, 0, -1]; Symbol[0] = -5",
      "    elif self.mode == 'resize':",
      "      DataX.resize(3, refcheck=False)",
      "    elif self.mode == 'rebind':",
      "      DataX = numpy.ones(4); Mask = numpy.zeros(4, numpy.int32)",
      "    elif self.mode == 'none':",
      "      DataY[:] = 9; Mask[:] = 0",
      "      return None",
      "    return (0, 2.5)",
      "  def OnDraw(self, Valid, Width, Height, BitmapCanvas):",
      "    self.valid.append((list(Valid), Valid.dtype.name, Width > 0, Height > 0))",
      "points = Points()",
  });
  ASSERT_EQ(form->Bind("points"), 0);
  TTavikXyTime& g = *form->TavikXyTime1;
  for (int trace : {1, 2}) g.Change(trace, true);
  g.Draw(true);
  // The presets; trace 2 (behind trace 1) comes first.
  EXPECT_EQ(Eval("points.seen[0]"), "(1, 2, 'float64', 'int32', 4, 4096, 0.0, -1)");
  EXPECT_EQ(Eval("points.seen[1]"), "(1, 1, 'float64', 'int32', 4, 4096, 0.0, -1)");
  EXPECT_EQ(Eval("points.valid[-1]"), "([1, 0], 'int32', True, True)");
  EXPECT_EQ(g.Trace(1).dataY, (std::vector<double>{5, 6, 7, 8}));
  EXPECT_EQ(g.Trace(1).attribute, (std::vector<uint32_t>{1u, 0x80000001u, 0u, 0xFFFFFFFFu}));
  EXPECT_EQ(g.Trace(1).symbolProgram[0], 0xFFFFFFFBu);
  EXPECT_EQ(g.Trace(1).traceRet, 0);

  // An array the script resized is refused: nothing is copied back.
  Exec({"points.mode = 'resize'"});
  shell.errorText.clear();
  g.Draw(true);
  EXPECT_NE(shell.Read(shell.errorText).find("length"), std::string::npos) << shell.Read(shell.errorText);
  EXPECT_EQ(g.Trace(1).dataY, (std::vector<double>{5, 6, 7, 8}));
  EXPECT_EQ(g.Trace(1).traceRet, 1);

  // New arrays bound to the parameter names: the presets arrive.
  Exec({"points.mode = 'rebind'"});
  g.Draw(true);
  EXPECT_EQ(g.Trace(1).dataX, (std::vector<double>(4, 0.0)));
  EXPECT_EQ(g.Trace(1).mask, (std::vector<int32_t>(4, -1)));
  EXPECT_EQ(g.Trace(1).traceRet, 0);

  // None: the arrays still count, Ret stays 1 and the conversion error shows.
  Exec({"points.mode = 'none'"});
  shell.errorText.clear();
  g.Draw(true);
  EXPECT_FALSE(shell.Read(shell.errorText).empty());
  EXPECT_EQ(g.Trace(1).dataY, (std::vector<double>(4, 9.0)));
  EXPECT_EQ(g.Trace(1).traceRet, 1);

  ASSERT_EQ(form->Unbind(), 0);
  Exec({"points.seen = []"});
  g.Draw(true);
  EXPECT_EQ(Eval("points.seen"), "[]");
  EXPECT_EQ(g.Trace(1).traceRet, 1);
}

TEST_F(XyTimeFormTest, ReadoutAndMarkerEventsThroughTheGlue) {
  Exec(kQuietBase);
  Exec({
      "class Readout(Quiet):",
      "  def __init__(self): self.events = []",
      "  def OnGetHeader(self, Trace, Name):",
      "    return {'TNum': 4, 'TScale': 4, 'TStart': 0, 'TStep': 1, 'TUnit': 's', 'XStart': 0, 'XScale': 10,",
      "            'YStart': 0, 'YScale': 10}.get(Name, '')",
      "  def OnGetData(self, Trace, DataX, DataY, Mask, Attribute, Symbol):",
      "    DataX[:] = [1, 2, 3, 4]; DataY[:] = [1, 2, 3, 4]; Mask[:] = 0",
      "    return (0, 0.0)",
      "  def OnDrawMarkerText(self, type1, T1, X1, Y1, type2, T2, X2, Y2):",
      "    self.events.append(('text', type1, type2))",
      "    return ('t' + type1, X1, 'y', T2, X2)",  // one item short: the sixth keeps its text
      "  def OnSetMarkerTextColor(self, markerTn, colorStr):",
      "    self.events.append(('colour', markerTn))",
      "    return 'Lime'",
      "  def OnMarkerTChange(self, Id, ActiveMarker, TUnit, MarkerT):",
      "    self.events.append(('marker', Id, ActiveMarker, TUnit, MarkerT))",
      "readout = Readout()",
  });
  ASSERT_EQ(form->Bind("readout"), 0);
  TTavikXyTime& g = *form->TavikXyTime1;
  for (int trace : {1, 2}) g.Change(trace, true);
  g.Draw(true);
  g.SetMenuValue("Marker1", "On");
  shell.errorText.clear();
  g.SetMenuValue("Marker1:T", "2");
  EXPECT_EQ(Eval("[e for e in readout.events if e[0] == 'marker']"), "[('marker', 1, 1, 's', 2.0)]");
  EXPECT_EQ(Eval("readout.events[-1]"), "('colour', 2)");
  EXPECT_EQ(g.LabelText("LabelMarkerT"), "t1");
  EXPECT_EQ(g.LabelText("LabelMarkerY"), "y");
  EXPECT_EQ(g.Label("LabelMarkerT")->Font().color, ui::clLime);
  EXPECT_FALSE(shell.Read(shell.errorText).empty());
}

}  // namespace
}  // namespace tavik::testing
