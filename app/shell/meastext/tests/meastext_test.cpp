#include <gtest/gtest.h>

#include "main_window_fake.h"
#include "readout/unit_readout.h"
#include "shell/meastext.h"
#include "text/unit_text.h"

namespace tavik::testing {
namespace {

constexpr const char* kFunctions =
    "['Create', 'Destroy', 'SetBounds', 'SetGraphNum', 'SetBorderVisible', 'SetBorderColor', 'Bind', 'Unbind', "
    "'GetProperty', 'GetFontColor', 'GetBackgroundColor', 'SetNotesPixelAlign', 'DrawNotes', 'SetRTF', "
    "'SetText', 'GetText', 'SetMarkerText', 'SetMarkerTextColor', 'SetSelPosition', 'SetAttribute', "
    "'ScrollCaret', 'SetReadOnly']";

class MeasTextTest : public ModuleTest {
 protected:
  void FillMoreRows(ApplicationModules& rows) override { FillMeasTextRows(rows.measText); }
  void SetUp() override {
    ModuleTest::SetUp();
    Exec({"import measText"});
  }
  TFormText* View(int id) { return module->Forms().FormAs<TFormText>(id); }
  std::string Text(int id, int graph) { return View(id)->TextGraph(graph)->GetText(); }
};

TEST_F(MeasTextTest, TableInOrderWithNamesAsDocumentation) {
  ExpectMethodTable("measText", kFunctions, "SetText(6)", "SetText");
}

TEST_F(MeasTextTest, CreatePlacesOnlyWithASizeAndDestroyEmptiesTheSlot) {
  Exec({"measText.Create(6, 0, 0, 0, 0)"});
  ASSERT_NE(View(6), nullptr);
  EXPECT_EQ(View(6)->Tag(), 6);
  EXPECT_FALSE(View(6)->isVisible());
  Exec({"measText.SetBounds(6, 10, 20, 300, 200)"});
  EXPECT_TRUE(View(6)->isVisible());
  EXPECT_EQ(View(6)->Width(), 300);
  Exec({"measText.SetBounds(6, 10, 20, 300, 0)"});
  EXPECT_FALSE(View(6)->isVisible());

  EXPECT_EQ(Eval("measText.Destroy(6)"), "None");
  EXPECT_EQ(View(6), nullptr);
  for (const char* call : {"measText.Destroy(6)", "measText.GetText(6)", "measText.Create(5, 0, 0, 1, 1)",
                           "measText.Create(26, 0, 0, 1, 1)", "measText.Unbind(26)"}) {
    const std::string result = Eval(call);
    EXPECT_NE(result.find("SystemError"), std::string::npos) << call << " " << result;
  }
  EXPECT_EQ(Eval("measText.Unbind(7)"), "None");
}

// Editable text views keep their text when their panes are resized (a
// read-only one empties itself for the script to write it again).
TEST_F(MeasTextTest, GraphNumbersAndTheLoopFamily) {
  Exec({"measText.Create(6, 0, 0, 0, 0)", "measText.SetReadOnly(6, 0)", "measText.SetText(6, 'abc')"});
  EXPECT_EQ(Eval("measText.GetText(6)"), "abc");
  EXPECT_NE(Eval("measText.GetText(6, 2)").find("SystemError"), std::string::npos);

  Exec({"measText.SetGraphNum(6, 2)", "measText.SetReadOnly(6, 0, 2)", "measText.SetText(6, 'x', 2)"});
  EXPECT_FALSE(View(6)->TavikText2->ReadOnly());
  EXPECT_EQ(Text(6, 2), "x");
  EXPECT_EQ(Eval("measText.GetText(6)"), "abc");
  EXPECT_EQ(Eval("measText.GetText(6, 2)"), "x");

  Exec({"measText.SetText(6, 'y')"});
  EXPECT_EQ(Text(6, 1), "y");
  EXPECT_EQ(Eval("measText.GetText(6, 2)"), "y");

  // Graph 2 named while one graph is shown: accepted, not acted on.
  Exec({"measText.SetGraphNum(6, 1)", "measText.SetText(6, 'one', 2)"});
  EXPECT_EQ(Text(6, 2), "y");
  EXPECT_EQ(Eval("measText.GetText(6, 2)"), "");

  // A count above 2 acts as 2; 0 visits nothing.
  Exec({"measText.SetGraphNum(6, 5)", "measText.SetText(6, 'many')"});
  EXPECT_EQ(Text(6, 1), "many");
  EXPECT_EQ(Text(6, 2), "many");
  Exec({"measText.SetGraphNum(6, 0)", "measText.SetText(6, 'z')"});
  EXPECT_EQ(Text(6, 1), "many");
  EXPECT_EQ(Eval("measText.GetText(6)"), "");

  for (const char* call : {"measText.GetProperty(6, 3)", "measText.SetText(6, 'a', -1)"}) {
    const std::string result = Eval(call);
    EXPECT_NE(result.find("SystemError"), std::string::npos) << call << " " << result;
  }
}

TEST_F(MeasTextTest, MarkerPrefixesAreShownOnceAndCutFromBothTexts) {
  Exec({"measText.Create(6, 0, 0, 400, 300)", "measText.SetGraphNum(6, 2)"});
  struct Case {
    const char* call;
    const char* marker;
    const char* reference;
  };
  const Case cases[] = {
      {"measText.SetMarkerText(6, ' Marker: 1.5 GHz', '123456789-20 dBm')", "1.5 GHz", "-20 dBm"},
      {"measText.SetMarkerText(6, ' Delta: 3 kHz', '12345678+1 dB')", "3 kHz", "+1 dB"},
      {"measText.SetMarkerText(6, '2 GHz', 'ref')", "2 GHz", "ref"},
  };
  for (const Case& c : cases) {
    Exec({c.call});
    for (int graph : {1, 2}) {
      const TTavikText& text = *View(6)->TextGraph(graph);
      EXPECT_EQ(text.MarkerTitleLabel->Caption(), " Marker: ") << c.call;
      EXPECT_EQ(text.MarkerLabel->Caption(), c.marker) << c.call;
      EXPECT_EQ(text.ReferenceLabel->Caption(), c.reference) << c.call;
    }
  }
}

TEST_F(MeasTextTest, PropertiesColoursAndBorders) {
  Exec({"measText.Create(6, 0, 0, 400, 300)", "p = measText.GetProperty(6)"});
  const TTavikText& text = *View(6)->TavikText1;
  EXPECT_EQ(Eval("sorted(p)"),
            "['BackgroundColor', 'Bottom', 'CharWidth', 'Height', 'Left', 'Right', 'Top', 'Width']");
  EXPECT_EQ(Eval("p['CharWidth']"), "9");
  EXPECT_EQ(Eval("p['Width']"), std::to_string(text.GetTextRectRight() - text.GetTextRectLeft() - 2));
  EXPECT_EQ(Eval("p['Bottom']"), std::to_string(text.GetTextRectBottom() - 1));
  EXPECT_EQ(Eval("p['BackgroundColor'] == measText.GetBackgroundColor(6, 1)"), "True");
  EXPECT_FALSE(Eval("measText.GetBackgroundColor(6)").starts_with("cl"));
  EXPECT_EQ(Eval("measText.GetFontColor(6)"), ui::ColorToName(View(6)->Font().color));

  Exec({"measText.SetGraphNum(6, 2)", "measText.SetBorderColor(6, 'None')"});
  EXPECT_EQ(View(6)->TavikText1->GetBorderColor(), "None");
  EXPECT_EQ(View(6)->TavikText2->GetBorderColor(), "None");
  Exec({"measText.SetBorderColor(6, 'Teal')"});
  EXPECT_EQ(View(6)->TavikText1->GetBorderColor(), "Teal");
  EXPECT_EQ(View(6)->TavikText2->GetBorderColor(), "Teal");

  Exec({"measText.SetBorderVisible(6, 1)"});
  EXPECT_TRUE(View(6)->BorderVisible());
}

TEST_F(MeasTextTest, ATextViewInAReadoutSlotIsDrivenButAReadoutIsNot) {
  Exec({"measText.Create(17, 0, 0, 0, 0)", "measText.SetText(17, 'r')"});
  EXPECT_EQ(Eval("measText.GetText(17)"), "r");
  EXPECT_EQ(Eval("measText.Bind(17, 'obj')"), "None");
  module->Forms().Adopt(18, std::make_unique<TFormReadout>(shell, nullptr));
  EXPECT_NE(Eval("measText.GetText(18)").find("SystemError"), std::string::npos);
  // Destroy releases a form of any kind.
  EXPECT_EQ(Eval("measText.Destroy(18)"), "None");
  EXPECT_EQ(module->Forms().Form(18), nullptr);
}

}  // namespace
}  // namespace tavik::testing
