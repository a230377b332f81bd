#include <gtest/gtest.h>

#include <map>
#include <string>

#include <QString>

#include "graphs/unit_xytime.h"
#include "shell/module_constants.h"
#include "shell/view_modules.h"
#include "view_module_fixture.h"

namespace tavik::testing {
namespace {

using graphs::TTavikXyTime;

class MeasXyTimeTest : public ViewModuleTest {
 protected:
  MeasXyTimeTest() : ViewModuleTest("measXyTime", FillMeasXyTimeRows, XyTimeConstants()) {}

  // A shown view in slot 7 whose graph 1 holds four points at X 0, 1, 2, 4.
  TTavikXyTime& ViewWithPoints() {
    Exec({"measXyTime.Create(7, 0, 0, 600, 500)"});
    TTavikXyTime& g = *module->Forms().FormAs<TFormXyTime>(7)->Graph(1);
    const std::map<std::string, std::string> header = {{"TNum", "4"},   {"TScale", "4"},  {"TStart", "0"},
                                                       {"TStep", "1"},  {"XStart", "0"},  {"XScale", "10"},
                                                       {"YStart", "0"}, {"YScale", "10"}};
    g.OnGetHeader = [header](graphs::TTavikGraph&, int, const std::string& name, std::string& value) {
      auto it = header.find(name);
      value = it == header.end() ? "" : it->second;
    };
    g.Change(1, true);
    g.AllocTraceBuffers(1);
    graphs::XyTrace& t = g.Trace(1);
    EXPECT_GE(t.dataX.size(), 4u);
    const double xs[] = {0, 1, 2, 4};
    for (int i = 0; i < 4; ++i) {
      t.dataX[i] = xs[i];
      t.dataY[i] = 5;
    }
    return g;
  }
};

TEST_F(MeasXyTimeTest, MethodTableInOrderWithNamesAsDocumentation) {
  EXPECT_EQ(Rows().RowCount(), 34u);
  EXPECT_EQ(FunctionNames("[8:16]"),
            "['GetProperty', 'GetBackgroundColor', 'GetTraceColor', 'GetTrace2Color', 'SetNotesPixelAlign', "
            "'DrawNotes', 'SetMenuValue', 'GetMenuValue']");
  EXPECT_EQ(FunctionNames("[-1]"), "YpToY");
  EXPECT_EQ(NamesAsDocumentation(), "True");
  EXPECT_NE(ArgumentError("measXyTime.TnToT(7, 1)").find("TnToT"), std::string::npos);
  EXPECT_EQ(Eval("(measXyTime.MAX_DATA_NUM, measXyTime.MAX_SYMBOL_DATA_NUM)"), "(1000000, 4096)");
}

TEST_F(MeasXyTimeTest, ClassCheckAndGraphRules) {
  Exec({"import measXyTime", "measXyTime.Create(7, 0, 0, 0, 0)"});
  struct Case {
    const char* call;
    const char* outcome;
  } cases[] = {
      {"measXyTime.Draw(7, 1, 2)", "SystemError"},
      {"measXyTime.Change(7, 3)", "ok"},
      {"measXyTime.XpToX(8, 1)", "SystemError"},
      {"measXyTime.Destroy(7)", "ok"},
      {"measXyTime.Destroy(7)", "SystemError"},
      {"measXyTime.Create(7, 0, 0, 0, 0)", "ok"},
      {"measXyTime.SetGraphNum(7, 2)", "ok"},
      {"measXyTime.Draw(7, 1, 2)", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.call), c.outcome) << c.call;
  EXPECT_EQ(Eval("measXyTime.GetMenuValue(8, 'Grid:X')"), "(-100, '')");
  EXPECT_EQ(Eval("measXyTime.SetMenuValue(7, 'Marker:XPeak', '', 2)"), "0");
}

TEST_F(MeasXyTimeTest, TimeConversionsInXyMode) {
  TTavikXyTime& g = ViewWithPoints();
  ASSERT_EQ(Eval("measXyTime.SetMenuValue(7, 'Marker:Operation', 'XY')"), "0");
  ASSERT_TRUE(g.MarkerOperationXY());
  EXPECT_EQ(Eval("measXyTime.XYToTn(7, 1, 3.0, 0.0)"), "2");  // halfway between X 2 and 4
  EXPECT_EQ(Eval("measXyTime.TnToT(7, 1, 9)"), "4.0");
  EXPECT_EQ(Eval("measXyTime.TnToT(7, 1, -3)"), "0.0");
  EXPECT_EQ(Eval("measXyTime.XToXp(7, 5.0)"), std::to_string(g.XToXp(5)));
  EXPECT_EQ(Eval("measXyTime.YpToY(7, 3) == " + QString::number(g.YpToY(3), 'g', 17).toStdString()), "True");
}

TEST_F(MeasXyTimeTest, PropertiesOfTheGraph) {
  TTavikXyTime& g = ViewWithPoints();
  g.SetMenuValue("Marker1", "On");
  g.SetMenuValue("Marker1:T", "2");
  g.SetMenuValue("Marker:Active", "0");
  Exec({"p = measXyTime.GetProperty(7)"});
  EXPECT_EQ(Eval("len(p)"), "62");
  EXPECT_EQ(Eval("(p['TNum'], p['TNum1'], p['TNum2'])"), "(4, 4, 0)");
  EXPECT_EQ(Eval("(p['ActiveMarker'], p['MarkerX'], p['MarkerT'])"), "(0, 0.0, 0.0)");
  EXPECT_EQ(Eval("p['MarkerT1'] == " + QString::number(g.MarkerT(1), 'g', 17).toStdString()), "True");
  EXPECT_EQ(Eval("p['MarkerX1'] == " + QString::number(g.MarkerX(1), 'g', 17).toStdString()), "True");
  EXPECT_EQ(Eval("(p['XScale'], p['YScale'])"), "(10.0, 10.0)");
  EXPECT_EQ(Eval("p['MarkerOperationXY']"), "0");
  EXPECT_EQ(Eval("p['BackgroundColor'] == measXyTime.GetBackgroundColor(7)"), "True");
}

}  // namespace
}  // namespace tavik::testing
