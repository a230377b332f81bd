#include <gtest/gtest.h>

#include "main_window_fake.h"
#include "menu/unit_menu.h"
#include "tavik/key_codes.h"

namespace tavik::testing {
namespace {

constexpr const char* kFunctions =
    "['Create', 'Destroy', 'SetBounds', 'Bind', 'Unbind', 'Key', 'AddButton', 'AddValue', 'ChangeValue', "
    "'GetValueAlias', 'GetValue', 'SetValueAlias', 'SetValue', 'GetPage', 'SetPage', 'GetSubPage', 'SetSubPage', "
    "'BackPage', 'ClearPageHistory', 'RedrawPage', 'UpdatePage', 'SetButtonEnable', 'SetButtonVisible', "
    "'DeleteButtons', 'DeleteValues', 'CheckPage', 'SetCurrentButton', 'SetButton', 'GetButton', "
    "'SetCurrentButtonIndex', 'SetButtonIndex', 'GetButtonIndex', 'SetBusy', 'SetLockKnobAssignment', "
    "'SetPageTitleAlias']";

// One call of every function that needs the menu, with valid arguments.
constexpr const char* kMenuCalls[] = {
    "SetBounds(0, 0, 10, 10)", "Bind('app.menu')", "Unbind()", "Key(272)", "AddButton('A=TMenu')",
    "AddValue('A', '1')", "ChangeValue('A', '1')", "GetValueAlias('A', 'B')", "GetValue('A')",
    "SetValueAlias('A', 'B', '1')", "SetValue('A', '1')", "GetPage()", "SetPage('A')", "GetSubPage()",
    "SetSubPage(1)", "BackPage()", "ClearPageHistory()", "RedrawPage()", "UpdatePage()",
    "SetButtonEnable('A', 1)", "SetButtonVisible('A', 1)", "DeleteButtons('A')", "DeleteValues('A')",
    "CheckPage('A')", "SetCurrentButton(1)", "SetButton(1)", "GetButton()", "SetCurrentButtonIndex(1)",
    "SetButtonIndex(1, 1)", "GetButtonIndex()", "SetBusy(1)", "SetLockKnobAssignment('')",
    "SetPageTitleAlias('A', 'T')"};

class MeasMenuTest : public ModuleTest {
 protected:
  TFormMenu* Form() { return dynamic_cast<TFormMenu*>(module->Forms().MenuForm()); }
  TTavikMenu& Menu() { return Form()->TavikMenu1->Menu(); }
};

TEST_F(MeasMenuTest, TableInOrderWithNamesAsDocumentation) {
  ExpectMethodTable("measMenu", kFunctions, "Create(1, 2)", "Create");
}

TEST_F(MeasMenuTest, EveryFunctionButCreateAndDestroyNeedsTheMenu) {
  EXPECT_EQ(Eval("measMenu.Destroy()"), "None");
  for (int round = 0; round < 2; ++round) {
    for (const char* call : kMenuCalls) {
      const std::string result = Eval(std::string("measMenu.") + call);
      EXPECT_NE(result.find("SystemError"), std::string::npos) << call << " " << result;
    }
    // After a Create and a Destroy the menu is refused again.
    Exec({"measMenu.Create(0, 0, 0, 0)", "measMenu.Destroy()"});
    EXPECT_EQ(module->Forms().MenuForm(), nullptr);
  }
  EXPECT_FALSE(shell.busy);
}

TEST_F(MeasMenuTest, CreateKeepsTheEarlierFormAndPlacesOnlyWithASize) {
  Exec({"measMenu.Create(0, 0, 0, 0)"});
  TFormMenu* hidden = Form();
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->isVisible());
  Exec({"measMenu.AddValue('Span', '10')"});
  EXPECT_EQ(Eval("measMenu.GetValue('Span')"), "(0, '10')");

  Exec({"measMenu.Create(5, 6, 142, 500)"});
  TFormMenu* shown = Form();
  ASSERT_NE(shown, hidden);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->OffsetX(), 5);
  EXPECT_EQ(shown->Height(), 500);
  // The earlier form lives on, no longer addressed.
  EXPECT_EQ(hidden->TavikMenu1->Menu().GetValue("Span"), "10");
  EXPECT_EQ(Eval("measMenu.GetValue('Span')"), "(-100, '')");

  Exec({"measMenu.SetBounds(1, 1, 0, 10)"});
  EXPECT_FALSE(shown->isVisible());
  Exec({"measMenu.SetBounds(7, 8, 100, 400)"});
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->OffsetY(), 8);
}

TEST_F(MeasMenuTest, ValuesWithTheirErrorCodes) {
  Exec({"measMenu.Create(0, 0, 0, 0)"});
  EXPECT_EQ(Eval("measMenu.GetValue('Unknown')"), "(-100, '')");
  Exec({"measMenu.AddValue('Span', '10')"});
  EXPECT_EQ(Eval("measMenu.GetValue('Span')"), "(0, '10')");
  EXPECT_EQ(Eval("measMenu.SetValue('Span', '20')"), "0");
  EXPECT_EQ(Eval("measMenu.GetValue('Span')"), "(0, '20')");

  Exec({"measMenu.AddValue('Level', '5')", "measMenu.AddValue('Level:_Range_', 'INT,0,10')"});
  EXPECT_EQ(Eval("measMenu.SetValue('Level', '15')"), "0");
  EXPECT_EQ(Eval("measMenu.GetValue('Level')"), "(0, '10')");
  EXPECT_EQ(Eval("measMenu.SetValue('Nowhere', '1')"), "-100");

  EXPECT_EQ(Eval("measMenu.GetValueAlias('Nowhere', 'Span')"), "(0, '20')");
  Exec({"measMenu.DeleteValues('Level')"});
  EXPECT_EQ(Menu().ValueTable().IndexOfName("Level"), -1);
  EXPECT_EQ(Menu().ValueTable().IndexOfName("Level:_Range_"), -1);
}

TEST_F(MeasMenuTest, BusyIsCounted) {
  Exec({"measMenu.Create(0, 0, 0, 0)", "measMenu.SetBusy(1)", "measMenu.SetBusy(1)", "measMenu.SetBusy(0)"});
  EXPECT_TRUE(Menu().IsBusy());
  EXPECT_TRUE(shell.busy);
  Exec({"measMenu.SetBusy(0)"});
  EXPECT_FALSE(Menu().IsBusy());
  EXPECT_FALSE(shell.busy);
  Exec({"measMenu.SetBusy(0)"});
  EXPECT_EQ(module->MenuBusy().count, 0);
  Exec({"measMenu.SetBusy(1)"});
  EXPECT_TRUE(Menu().IsBusy());
  EXPECT_EQ(module->MenuBusy().count, 1);
}

TEST_F(MeasMenuTest, PagesButtonsAndKeys) {
  std::vector<std::string> lines = {"measMenu.Create(0, 0, 0, 0)", "measMenu.AddButton('Main=TMenu')"};
  for (int item = 1; item <= 12; ++item) {
    const std::string n = std::to_string(item);
    lines.push_back("measMenu.AddButton('Main:N" + n + "=TNumber,N" + n + "')");
    lines.push_back("measMenu.AddValue('N" + n + "', '" + n + "')");
    lines.push_back("measMenu.AddValue('N" + n + ":_Range_', 'INT,0,100')");
  }
  lines.push_back("measMenu.SetPage('Main')");
  Exec(lines);
  EXPECT_EQ(Eval("(measMenu.GetPage(), measMenu.GetSubPage())"), "('Main', 1)");
  EXPECT_EQ(Eval("(measMenu.CheckPage('Main'), measMenu.CheckPage('main'))"), "(1, 0)");

  Exec({"measMenu.SetButton(1)"});
  EXPECT_EQ(Eval("(measMenu.GetButton(), measMenu.GetButtonIndex())"), "(1, 1)");
  Exec({"measMenu.SetCurrentButtonIndex(12)"});
  EXPECT_EQ(Eval("(measMenu.GetSubPage(), measMenu.GetButton())"), "(1, 0)");
  Exec({"measMenu.SetCurrentButtonIndex(12, 1)"});
  EXPECT_EQ(Eval("(measMenu.GetSubPage(), measMenu.GetButtonIndex())"), "(2, 12)");

  Exec({"measMenu.SetSubPage(1)", "measMenu.SetButton(1)", "measMenu.Key(measexe.KEY_7)",
        "measMenu.Key(measexe.KEY_ENT)"});
  EXPECT_EQ(Eval("measMenu.GetValue('N1')"), "(0, '7')");

  Exec({"measMenu.SetPageTitleAlias('Main', 'Top')", "measMenu.SetButtonEnable('Main:N2', 0)",
        "measMenu.DeleteButtons('Main:N3')"});
  EXPECT_EQ(Menu().MenuTable().IndexOfName("Main:N3"), -1);
  EXPECT_GE(Menu().MenuTable().IndexOfName("Main:N2"), 0);
}

TEST_F(MeasMenuTest, DestroyInsideTheMenusOwnCallbackWaitsForIt) {
  Exec({"measMenu.Create(0, 0, 0, 0)", "measMenu.AddValue('V', '1')",
        "class Owner:",
        "  def OnGetMenuValue(self, name): return (-100, '')",
        "  def OnSetMenuValue(self, name, value):",
        "    measMenu.Destroy()",
        "    return 0",
        "  def OnPageChanging(self, old, new): pass",
        "  def OnPageChange(self, old, new): pass",
        "owner = Owner()", "measMenu.Bind('owner')"});
  TFormMenu* form = Form();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Eval("measMenu.SetValue('V', '2')"), "0");
  // The slot is empty at once; the form is still whole after its callback.
  EXPECT_EQ(module->Forms().MenuForm(), nullptr);
  EXPECT_FALSE(form->InScriptCallback());
  EXPECT_FALSE(form->isVisible());
  PythonLock lock(*module);
  form->Unbind();
}

}  // namespace
}  // namespace tavik::testing
