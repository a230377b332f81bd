#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "forms/unit_view.h"
#include "main_window_fake.h"
#include "readout/unit_readout.h"
#include "shell/measreadout.h"

namespace tavik::testing {
namespace {

constexpr const char* kFunctions =
    "['Create', 'Destroy', 'SetBounds', 'SetBorderVisible', 'Bind', 'Unbind', 'SetReadOnly', 'SetRowSelect', "
    "'SetColumnSelect', 'SetLabelAlign', 'SetLabelPixelAlign', 'SetLabelProperty', 'GetLabelProperty', "
    "'ClearLabel', 'SetGridAlign', 'SetGridPixelAlign', 'AdjustColWidths', 'ClearGrid', 'SetColCount', "
    "'GetColCount', 'SetFixedCols', 'GetFixedCols', 'SetCol', 'GetCol', 'SetRowCount', 'GetRowCount', "
    "'SetFixedRows', 'GetFixedRows', 'SetRow', 'GetRow', 'SetCell', 'SetStringColorChange', 'GetCell', "
    "'RefreshGrid', 'GetPixelWidth', 'GetPixelHeight', 'ClearText', 'Write', 'WriteLine', 'WriteColoredLine', "
    "'RefreshLabel', 'SetCellProperty', 'GetCellProperty', 'SetConsoleProperty', 'GetConsoleProperty', "
    "'SetText', 'GetText', 'VScroll']";

class MeasReadoutTest : public ModuleTest {
 protected:
  void FillMoreRows(ApplicationModules& rows) override { FillMeasReadoutRows(rows.measReadout); }
  void SetUp() override {
    ModuleTest::SetUp();
    Exec({"import measReadout"});
  }
  TFormReadout* Form(int id) { return module->Forms().FormAs<TFormReadout>(id); }
  TTavikReadout& Readout(int id) { return *Form(id)->TavikReadout1; }
  std::string Raises(const std::string& call) {
    const std::string result = Eval(call);
    const size_t end = result.find(':');
    return result.starts_with("<error ") ? result.substr(7, end - 7) : "no error: " + result;
  }
  // The colour the console's last line is written in.
  static QColor LastLineColor(ui::TConsoleEdit& console) {
    QTextCursor cursor(console.document()->lastBlock());
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat().foreground().color();
  }
};

TEST_F(MeasReadoutTest, TableInOrderWithNamesAsDocumentation) {
  ExpectMethodTable("measReadout", kFunctions, "SetCell(16, 0)", "SetCell");
}

TEST_F(MeasReadoutTest, RefusalsAndTheirExceptions) {
  Exec({"measReadout.Create(15, 0, 0, 0, 0)", "measReadout.Create(16, 0, 0, 0, 0)"});
  ASSERT_NE(Form(15), nullptr);  // any slot takes a readout
  struct Case {
    const char* call;
    const char* outcome;
  };
  const Case cases[] = {
      {"measReadout.SetBorderVisible(15, 1)", "SystemError"},  // checked before the slot
      {"measReadout.Unbind(15)", "SystemError"},
      {"measReadout.Unbind(17)", "no error: None"},
      {"measReadout.GetText(17)", "SystemError"},
      {"measReadout.Create(26, 0, 0, 1, 1)", "SystemError"},
      {"measReadout.Destroy(17)", "SystemError"},
      {"measReadout.GetCell(16, 5, 0)", "IndexError"},
      {"measReadout.GetCell(16, 0, -1)", "IndexError"},
      {"measReadout.SetCell(16, 99, 0, 'x')", "IndexError"},
      {"measReadout.SetStringColorChange(16, 0, 0, 1, 'NoColour')", "IndexError"},
      {"measReadout.SetStringColorChange(16, 0, 0, 1, 'Red')", "no error: None"},
      {"measReadout.Destroy(16)", "no error: None"},
      {"measReadout.GetText(16)", "SystemError"},
  };
  for (const Case& c : cases) EXPECT_EQ(Raises(c.call), c.outcome) << c.call;
  EXPECT_EQ(Eval("str(measReadout.GetCell.__doc__)"), "GetCell");
  Exec({"try:", "    measReadout.GetCell(16 + 1 - 1, 0, 0)", "except SystemError:", "    pass",
        "measReadout.Create(16, 0, 0, 0, 0)", "try:", "    measReadout.GetCell(16, 9, 9)",
        "except IndexError as error:", "    text = str(error)"});
  EXPECT_EQ(Eval("text"), "cell index out of range");
  // A view form in a readout slot is not a readout.
  module->Forms().Adopt(18, std::make_unique<TFormView>(shell, nullptr));
  EXPECT_EQ(Raises("measReadout.GetText(18)"), "SystemError");
  EXPECT_EQ(Raises("measReadout.Destroy(18)"), "no error: None");
}

TEST_F(MeasReadoutTest, CellsLabelsAndGrid) {
  Exec({"measReadout.Create(16, 0, 0, 300, 200)", "measReadout.SetColCount(16, 3)",
        "measReadout.SetRowCount(16, 4)", "measReadout.SetFixedRows(16, 1)"});
  TTavikReadout& readout = Readout(16);
  const int before = readout.Grid->ColWidth(0);
  Exec({"measReadout.SetCell(16, 0, 0, 'Frequency')", "measReadout.SetCell(16, 1, 2, 'x')"});
  EXPECT_EQ(Eval("measReadout.GetCell(16, 0, 0)"), "Frequency");
  EXPECT_GT(readout.Grid->ColWidth(0), before);
  EXPECT_EQ(readout.Grid->ColWidth(1), before);  // not a fixed row
  EXPECT_EQ(Eval("(measReadout.GetColCount(16), measReadout.GetRowCount(16), measReadout.GetFixedRows(16))"),
            "(3, 4, 1)");
  Exec({"measReadout.SetRow(16, 2)", "measReadout.SetCol(16, 1)"});
  EXPECT_EQ(Eval("(measReadout.GetRow(16), measReadout.GetCol(16))"), "(2, 1)");

  Exec({"measReadout.SetCellProperty(16, 1, 2, 'FontColor', 'Red')",
        "measReadout.SetLabelProperty(16, 3, 'Caption', 'Span')"});
  EXPECT_EQ(Eval("measReadout.GetCellProperty(16, 1, 2, 'fontcolor')"), "Red,Red");
  EXPECT_EQ(readout.Label(3)->Caption(), "Span");
  EXPECT_EQ(Eval("measReadout.GetLabelProperty(16, 3, 'Caption')"), "Span");
  Exec({"measReadout.ClearLabel(16)", "measReadout.ClearGrid(16)"});
  EXPECT_EQ(readout.Label(3), nullptr);
  EXPECT_EQ(Eval("measReadout.GetCell(16, 1, 2)"), "");

  Exec({"measReadout.SetRowSelect(16, 1)"});
  EXPECT_TRUE(readout.RowSelect());
  Exec({"measReadout.SetColumnSelect(16, 1)"});
  EXPECT_FALSE(readout.RowSelect());
  EXPECT_TRUE(readout.ColumnSelect());

  Exec({"measReadout.SetLabelAlign(16, 'Top', 150)"});
  EXPECT_EQ(readout.LabelArea->Height(), readout.Height());
  EXPECT_EQ(Eval("measReadout.GetPixelHeight(16)"), std::to_string(readout.Height()));
  Exec({"measReadout.SetLabelPixelAlign(16, 'Top', 50)"});
  EXPECT_EQ(readout.LabelArea->Height(), 50);
}

TEST_F(MeasReadoutTest, ConsoleWritingAndColours) {
  Exec({"measReadout.Create(16, 0, 0, 300, 200)", "measReadout.SetText(16, 'first')",
        "measReadout.Write(16, ' more')", "measReadout.WriteLine(16, 'second')"});
  EXPECT_EQ(Eval("measReadout.GetText(16)"), "first more\nsecond");
  ui::TConsoleEdit& console = *Readout(16).Console;
  EXPECT_EQ(console.MaxLength(), console.Length() + 65536);

  Exec({"measReadout.WriteColoredLine(16, 'Fail', 'Red')"});
  const QColor red = LastLineColor(console);
  EXPECT_EQ(red, ui::ToQColor(ui::clRed));
  Exec({"measReadout.WriteColoredLine(16, 'Fail', 'clRed')"});
  EXPECT_EQ(LastLineColor(console), red);
  Exec({"measReadout.WriteLine(16, 'plain')"});
  const QColor current = LastLineColor(console);
  EXPECT_NE(current, red);
  Exec({"measReadout.WriteColoredLine(16, 'odd', 'NotAColour')"});
  EXPECT_EQ(LastLineColor(console), current);

  Exec({"measReadout.ClearText(16)"});
  EXPECT_EQ(Eval("measReadout.GetText(16)"), "");
  Exec({"measReadout.SetConsoleProperty(16, 'FontColor', 'Lime')"});
  EXPECT_EQ(Eval("measReadout.GetConsoleProperty(16, 'FontColor')"), "Lime,Lime");
}

TEST_F(MeasReadoutTest, VScrollWords) {
  Exec({"measReadout.Create(16, 0, 0, 300, 200)",
        "measReadout.SetText(16, '\\n'.join(str(i) for i in range(400)))"});
  QApplication::processEvents();
  QScrollBar& bar = *Readout(16).Console->verticalScrollBar();
  ASSERT_GT(bar.maximum(), 3 * bar.pageStep());
  struct Case {
    const char* call;
    int value;
  };
  const int page = bar.pageStep();
  const int line = bar.singleStep();
  const Case cases[] = {
      {"measReadout.VScroll(16, 'TOP')", 0},
      {"measReadout.VScroll(16, 'PAGEDOWN')", page},
      {"measReadout.VScroll(16, 'pagedown')", 2 * page},
      {"measReadout.VScroll(16, 'PageUp')", page},
      {"measReadout.VScroll(16, 'THUMBPOSITION', 40)", 40},
      {"measReadout.VScroll(16, 'LINEDOWN')", 40 + line},
      {"measReadout.VScroll(16, 'LINEUP')", 40},
      {"measReadout.VScroll(16, 'THUMBTRACK', 70)", 70},
      {"measReadout.VScroll(16, 'ENDSCROLL')", 70},
      {"measReadout.VScroll(16, 'SIDEWAYS', 5)", 70},
      {"measReadout.VScroll(16, 'BOTTOM')", bar.maximum()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.call), "None") << c.call;
    EXPECT_EQ(bar.value(), c.value) << c.call;
  }
}

TEST_F(MeasReadoutTest, BoundsBorderAndBinding) {
  Exec({"measReadout.Create(16, 0, 0, 0, 0)"});
  TFormReadout* form = Form(16);
  EXPECT_EQ(form->Tag(), 16);
  EXPECT_FALSE(form->isVisible());
  Exec({"measReadout.SetBounds(16, 5, 6, 200, 100)"});
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->OffsetX(), 5);
  Exec({"measReadout.SetBounds(16, 5, 6, 0, 100)"});
  EXPECT_FALSE(form->isVisible());
  Exec({"measReadout.SetBorderVisible(16, 1)"});
  EXPECT_TRUE(form->Shape1->Visible());
  Exec({"measReadout.SetBorderVisible(16, 0)"});
  EXPECT_FALSE(form->Shape1->Visible());

  Exec({"class Obj:", "    def LabelClick(self, n): pass", "obj = Obj()", "measReadout.Bind(16, 'obj')"});
  EXPECT_EQ(Eval("'Readout1LabelClick' in globals()"), "True");
  EXPECT_EQ(Eval("measReadout.Unbind(16)"), "None");
}

// Only a writable console takes script output (the start-up's routing,
// tested with the started application).
TEST_F(MeasReadoutTest, SetReadOnlyMakesOneConsoleWritable) {
  Exec({"measReadout.Create(16, 0, 0, 0, 0)", "measReadout.Create(17, 0, 0, 0, 0)"});
  EXPECT_TRUE(Readout(17).ReadOnly());
  Exec({"measReadout.SetReadOnly(17, 0)"});
  EXPECT_TRUE(Readout(16).ReadOnly());
  EXPECT_FALSE(Readout(17).ReadOnly());
  Exec({"measReadout.SetReadOnly(17, 1)"});
  EXPECT_TRUE(Readout(17).ReadOnly());
}

}  // namespace
}  // namespace tavik::testing
