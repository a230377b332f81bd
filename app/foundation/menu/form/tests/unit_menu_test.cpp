/*
 * Drives the soft-key menu form with a script object in the owner's role and checks both
 * directions of traffic. Menu reads, writes and page changes pass through script functions that
 * Bind defines under a prefix, reach the owner's methods, and come back as a value plus an error
 * code. Knob and letter-case events go to the status line form, and clicks end up as events posted
 * to the shell. The fixture rebuilds owner and forms for each of its tests, and Bind has to run
 * before a page or value is expected to reach the owner.
 */
#include <gtest/gtest.h>

#include "form_fixture.h"
#include "menu/menu_glue.h"
#include "menu/unit_menu.h"
#include "tavik/key_codes.h"

namespace tavik::testing {
namespace {

// A script object that owns a few menu values and records what it hears.
const std::vector<std::string> kOwnerScript = {
    "class MenuOwner:",
    "  def __init__(self):",
    "    self.values = {'N': '100', 'N:_Range_': 'ENG,0,1M', 'T': 'abc'}",
    "    self.calls = []",
    "    self.answer = None",
    "  def OnGetMenuValue(self, name):",
    "    if self.answer is not None: return self.answer",
    "    if name in self.values: return (0, self.values[name])",
    "    return (-100, '')",
    "  def OnSetMenuValue(self, name, value):",
    "    self.calls.append(('set', name, value))",
    "    if name not in self.values: return -100",
    "    self.values[name] = value",
    "  def OnPageChanging(self, old, new):",
    "    self.calls.append(('changing', old, new))",
    "  def OnPageChange(self, old, new):",
    "    self.calls.append(('change', old, new))",
    "class App: pass",
    "app = App()",
    "app.menu = MenuOwner()",
};

class MenuFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Running the script again replaces app.menu, so values, recorded calls and a forced answer
    // from an earlier test are gone.
    Exec(kOwnerScript);
    statusLineForm = std::make_unique<TFormInput>(shell);
    form = std::make_unique<TFormMenu>(shell, statusLineForm.get());
    // Drops events posted while the forms were built, so tests comparing Posted() start from an
    // empty list.
    shell.ClearPosted();
  }
  void TearDown() override {
    // The menu form holds a plain pointer to the status line form, so it goes first, and both go
    // before the base fixture they were built on is torn down.
    form.reset();
    statusLineForm.reset();
    // The names are collected into a list first, because deleting from globals() while iterating
    // over it raises an error. The glue functions share these prefixes, so a binding does not leak
    // into the next test.
    Exec({"for name in [n for n in globals() if n.startswith('menu') or n.startswith('owner')]:",
          "  del globals()[name]"});
    FormTest::TearDown();
  }
  TTavikMenu& Menu() { return form->TavikMenu1->Menu(); }

  // Declared before the menu form so that implicit destruction, which runs in reverse order, also
  // ends the menu form first.
  std::unique_ptr<TFormInput> statusLineForm;
  std::unique_ptr<TFormMenu> form;
};

TEST(MenuGlue, PrefixIsThePartAfterTheLastDot) {
  EXPECT_EQ(MenuGluePrefix("self.app.menu"), "menu");
  EXPECT_EQ(MenuGluePrefix("owner"), "owner");
  const std::vector<std::string> lines = MenuGlueLines("menu", "app.menu");
  // One import plus four functions of two lines each: 1 + 4 * 2 = 9, which puts the body of the
  // last function at index 8.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "import meassys");
  EXPECT_EQ(lines[1], "def menuSetMenuValue(cmdName, cmdValue):");
  EXPECT_EQ(lines[2], "  return app.menu.OnSetMenuValue(cmdName, cmdValue)");
  EXPECT_EQ(lines[8], "  app.menu.OnPageChange(oldPage, newPage)");
}

TEST_F(MenuFormTest, BindDefinesTheFourFunctionsUnderThePrefix) {
  EXPECT_EQ(form->Bind("app.menu"), 0);
  for (const char* name : {"menuSetMenuValue", "menuGetMenuValue", "menuPageChanging", "menuPageChange"})
    EXPECT_EQ(Eval("callable(" + std::string(name) + ")"), "True") << name;
  // A name without a dot is its own prefix, so the same object is now reachable through a second
  // set of functions starting with "owner".
  Exec({"owner = app.menu"});
  EXPECT_EQ(form->Bind("owner"), 0);
  EXPECT_EQ(Eval("ownerGetMenuValue('N')"), "(0, '100')");
}

TEST_F(MenuFormTest, TheBoundObjectReceivesTheMenuEvents) {
  form->Bind("app.menu");
  Menu().AddButton("Main=TMenu");
  Menu().AddButton("Main:N=TNumber,N");
  Menu().AddButton("Main:T=TText,T");
  // Building the page reads N and T through the bound object, which is why Bind comes first. Keys
  // follow the order of the added lines: N on key 1, T on key 2.
  Menu().SetPage("Main");
  EXPECT_EQ(Menu().SoftKey(1).valueText, "100");
  EXPECT_EQ(Menu().SoftKey(2).valueText, "abc");
  // A front-panel key sequence: F1 opens the number, digits and ENT write it.
  for (int32_t code : {KEY_F1, KEY_4, KEY_2, KEY_KHZ}) Menu().Key(code);
  // The owner does not record reads, so the list holds page events and writes alone. The digits
  // cause no write of their own; the unit key completes the entry as a single "42k".
  EXPECT_EQ(Eval("app.menu.calls"),
            "[('changing', '', 'Main'), ('change', '', 'Main'), ('set', 'N', '42k')]");
  EXPECT_EQ(Menu().SoftKey(1).valueText, "42k");
  EXPECT_EQ(shell.Read(shell.errorText), "");
}

TEST_F(MenuFormTest, AnswersOfTheWrongShapeCountAsFailures) {
  form->Bind("app.menu");
  // An accepted answer is a tuple or list of exactly two items whose first is an integer. That
  // integer is passed on as the code, even when negative, and a value that is not a string is
  // turned into text.
  const struct {
    const char* answer;
    int code;
  } kRows[] = {
      {"'abc'", -200},         {"(0,)", -200},      {"(0, 'a', 'b')", -200}, {"('x', 'a')", -200},
      {"[(0, 'a'), 1]", -200}, {"0", -200},         {"[-220, 'a']", -220},   {"(0, 5)", 0},
  };
  for (const auto& row : kRows) {
    Exec({std::string("app.menu.answer = ") + row.answer});
    shell.errorText.clear();
    // Neither "old" nor 1 is an expected result, so the checks show whether the handler wrote the
    // code and left the value alone on -200.
    std::string value = "old";
    int32_t code = 1;
    // The handler is called directly because the menu caches answers, and these rows all ask for
    // the same name.
    form->TavikMenu1GetValue(Menu(), "N", value, code);
    EXPECT_EQ(code, row.code) << row.answer;
    if (row.code == -200) {
      EXPECT_EQ(value, "old") << row.answer;
      EXPECT_NE(shell.Read(shell.errorText), "") << row.answer;
    } else {
      EXPECT_EQ(shell.Read(shell.errorText), "") << row.answer;
    }
  }
  // Relies on the last row: its answer (0, 5) is still set in the owner, so the number 5 must
  // arrive as the text "5".
  std::string value;
  int32_t code = 0;
  form->TavikMenu1GetValue(Menu(), "N", value, code);
  EXPECT_EQ(value, "5");
}

TEST_F(MenuFormTest, ScriptErrorsInValueEventsBecomeCodes) {
  // A function stored on the instance hides the class method and gets no self, hence *args. The
  // glue looks the method up at call time, so replacing one after Bind works too.
  Exec({"def failing(*args): raise ValueError('no menu today')", "app.menu.OnGetMenuValue = failing",
        "app.menu.OnSetMenuValue = failing"});
  form->Bind("app.menu");
  std::string value;
  int32_t code = 0;
  form->TavikMenu1GetValue(Menu(), "N", value, code);
  EXPECT_EQ(code, -200);
  EXPECT_NE(shell.Read(shell.errorText).find("no menu today"), std::string::npos);
  form->TavikMenu1SetValue(Menu(), "N", "1", code);
  EXPECT_EQ(code, -200);
  // A page event's failure is shown and goes no further.
  Exec({"app.menu.OnPageChange = failing"});
  // The earlier failures left the same message here, which would satisfy the search below without
  // the page event.
  shell.errorText.clear();
  Menu().AddButton("Main=TMenu");
  Menu().SetPage("Main");
  EXPECT_NE(shell.Read(shell.errorText).find("no menu today"), std::string::npos);
}

TEST_F(MenuFormTest, WithoutABoundObjectReadsAnswerUnknown) {
  std::string value;
  EXPECT_EQ(form->GetMenuValue("N", value), -100);
  form->Bind("app.menu");
  Menu().RedrawPage();  // forget the cached answer
  EXPECT_EQ(form->GetMenuValue("N", value), 0);
  EXPECT_EQ(value, "100");
  // The owner does hold N, so -100 after this shows that it is no longer asked.
  EXPECT_EQ(form->Unbind(), 0);
  Menu().RedrawPage();  // forget the cached answer
  EXPECT_EQ(form->GetMenuValue("N", value), -100);
  // The menu's own value table still answers.
  Menu().AddValue("Own", "7");
  EXPECT_EQ(form->GetMenuValue("Own", value), 0);
  EXPECT_EQ(value, "7");
}

TEST_F(MenuFormTest, AutomationReadsAndWritesThroughTheMenu) {
  form->Bind("app.menu");
  module->Forms().SetMenuForm(form.get());
  std::string value;
  int errorCode = 1;
  // 5M exceeds the maximum in 'N:_Range_' (ENG,0,1M), so 1M is written. The owner's accepting path
  // returns None, which counts as code 0.
  module->SetMenuCommandValue("N", "5M", errorCode);
  EXPECT_EQ(errorCode, 0);
  EXPECT_EQ(Eval("app.menu.values['N']"), "1M");  // clamped by the menu's range
  module->GetMenuCommandValue("N", value, errorCode);
  EXPECT_EQ(errorCode, 0);
  EXPECT_EQ(value, "1M");
  module->GetMenuCommandValue("Nothing", value, errorCode);
  EXPECT_EQ(errorCode, -100);
  // The module was given a raw pointer, which must be withdrawn before TearDown destroys the form.
  module->Forms().SetMenuForm(nullptr);
}

TEST_F(MenuFormTest, ClicksArePostedAsKeyEvents) {
  // Key n posts the pair (12, 311 + n), so key 1 gives 312 and key 8 gives 319, whether or not the
  // key carries an item. Numbers outside 1 to 8 post nothing.
  const struct {
    int btn;
    std::vector<std::pair<int, int>> posted;
  } kRows[] = {
      {1, {{12, 312}}}, {3, {{12, 314}}}, {8, {{12, 319}}}, {0, {}}, {9, {}},
  };
  Menu().AddButton("Main=TMenu");
  Menu().AddButton("Main:N=TNumber,N");
  Menu().SetPage("Main");
  for (const auto& row : kRows) {
    shell.ClearPosted();
    Menu().ClickKey(row.btn);
    EXPECT_EQ(shell.Posted(), row.posted) << row.btn;
  }
  // The click itself changes nothing.
  EXPECT_FALSE(Menu().Entry().visible);
  shell.ClearPosted();
  Menu().ClickTitle();
  EXPECT_EQ(shell.Posted(), (std::vector<std::pair<int, int>>{{12, 1002}}));
}

TEST_F(MenuFormTest, KnobDisplayOnTheStatusLine) {
  TFormInput& line = *statusLineForm;
  // With the two last texts filled, the value is shown in two parts on PanelKnob1; with both
  // empty, the whole value goes to PanelKnob0. The two panels exclude each other.
  form->TavikMenu1KnobChange(Menu(), "Center", "Hz", "1.5 k", "1.", "5 kHz");
  EXPECT_TRUE(line.ImageKnob->Visible());
  EXPECT_TRUE(line.PanelKnob1->Visible());
  EXPECT_FALSE(line.PanelKnob0->Visible());
  EXPECT_EQ(line.LabelKnob1Title->Caption(), " Center (Hz): ");
  EXPECT_EQ(line.LabelKnob1Value1->Caption(), "1.");
  EXPECT_EQ(line.LabelKnob1Value2->Caption(), "5 kHz");

  form->TavikMenu1KnobChange(Menu(), "Name", "", "abc", "", "");
  EXPECT_TRUE(line.PanelKnob0->Visible());
  EXPECT_FALSE(line.PanelKnob1->Visible());
  EXPECT_EQ(line.LabelKnob0Title->Caption(), " Name: ");
  EXPECT_EQ(line.LabelKnob0Value->Caption(), "abc");
  // An empty title keeps the last one.
  form->TavikMenu1KnobChange(Menu(), "", "", "xyz", "", "");
  EXPECT_EQ(line.LabelKnob0Title->Caption(), " Name: ");
  EXPECT_EQ(line.LabelKnob0Value->Caption(), "xyz");

  // An empty title normally keeps the old one, but with every text empty the call clears the
  // display instead.
  form->TavikMenu1KnobChange(Menu(), "", "", "", "", "");
  EXPECT_FALSE(line.ImageKnob->Visible());
  EXPECT_FALSE(line.PanelKnob0->Visible());
  EXPECT_FALSE(line.PanelKnob1->Visible());
}

TEST_F(MenuFormTest, ALongValueBesideTheCasePanelShortensTheTitle) {
  TFormInput& line = *statusLineForm;
  form->TavikMenu1AbcChange(Menu(), "abc");
  EXPECT_TRUE(line.PanelAbc->Visible());
  EXPECT_EQ(line.LabelAbc->Caption(), "abc");
  const std::string longValue(40, '8');
  form->TavikMenu1KnobChange(Menu(), "A rather long title", "Hz", "", "1.", longValue);
  // The title gives way to the long value while the unit stays; without a unit a single blank
  // remains, as the next call shows.
  EXPECT_EQ(line.LabelKnob1Title->Caption(), " (Hz): ");
  form->TavikMenu1KnobChange(Menu(), "Span", "", longValue, "", "");
  EXPECT_EQ(line.LabelKnob0Title->Caption(), " ");
  // The shortening is decided per call: a short value brings the title back although the case
  // panel is still visible.
  form->TavikMenu1KnobChange(Menu(), "Span", "", "1", "", "");
  EXPECT_EQ(line.LabelKnob0Title->Caption(), " Span: ");
  form->TavikMenu1AbcChange(Menu(), "");
  EXPECT_FALSE(line.PanelAbc->Visible());
}

TEST_F(MenuFormTest, MenuEventsReachTheStatusLine) {
  form->Bind("app.menu");
  Menu().AddButton("Main=TMenu");
  Menu().AddButton("Main:T=TText,T");
  Menu().SetPage("Main");
  Menu().Key(KEY_F1);
  EXPECT_TRUE(statusLineForm->PanelAbc->Visible());
  // Opening a text entry starts in upper case. This label shows the letter case, while the "abc"
  // in the knob label is the value of T.
  EXPECT_EQ(statusLineForm->LabelAbc->Caption(), "ABC");
  EXPECT_EQ(statusLineForm->LabelKnob0Value->Caption(), "abc");
  // In a text entry this key switches the letter case instead of typing a character.
  Menu().Key(KEY_MINUS);
  EXPECT_EQ(statusLineForm->LabelAbc->Caption(), "abc");
}

}  // namespace
}  // namespace tavik::testing
