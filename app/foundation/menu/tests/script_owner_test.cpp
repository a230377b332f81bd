// The menu against a value owner written in Python: a recording object in the
// embedded interpreter answers the value reads and writes the way a bound
// script object does (a pair of code and value, and a code), so the tests see
// from the script's side which calls the menu makes.

#include <gtest/gtest.h>

#include "menu/tavik_menu.h"
#include "pyengine/engine.h"
#include "pyengine/errors.h"
#include "pyengine/text.h"

namespace tavik {
namespace {

// Each test gets a fresh recorder, because the constructor binds the name again in an interpreter
// shared by the whole suite. Calls therefore count from zero in every test.
class ScriptOwnerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pyengine::CreatePythonEngine(); }

  ScriptOwnerTest() {
    engine().ExecStrings({
        "class MenuRecorder:",
        "  def __init__(self):",
        "    self.values = {'Center': '1.5k', 'Center:_Range_': 'ENG,0,10M', 'Center:_Unit_': 'Hz',",
        "                   'Mode': 'Off', 'Mode:_Items_': 'Off,On'}",
        "    self.calls = []",
        "  def OnGetMenuValue(self, name):",
        "    self.calls.append(('get', name))",
        "    if name in self.values: return (0, self.values[name])",
        "    return (-100, '')",
        "  def OnSetMenuValue(self, name, value):",
        "    self.calls.append(('set', name, value))",
        "    if name not in self.values: return -100",
        "    if name == 'Center' and value.endswith('M'): return -220",
        "    self.values[name] = value",
        "    return 0",
        "recorder = MenuRecorder()",
    });
    getter_ = Eval("recorder.OnGetMenuValue");
    setter_ = Eval("recorder.OnSetMenuValue");
    // The script answers a read with a pair, code first and value second; a write answers with the
    // code alone.
    menu.OnGetValue = [this](TTavikMenu&, const std::string& name, std::string& value, int32_t& code) {
      const pyengine::Variant answer = engine().CallVariant(getter_.Get(), {name});
      code = answer.Item(0).AsInteger();
      value = answer.Item(1).AsString();
    };
    menu.OnSetValue = [this](TTavikMenu&, const std::string& name, const std::string& value, int32_t& code) {
      code = engine().CallVariant(setter_.Get(), {name, value}).AsInteger();
    };
    // Center lands on key 1 and Mode on key 2, the numbers the tests pass to SoftKey.
    for (const char* line : {"Main=TMenu", "Main:Center=TNumber,Center", "Main:Mode=TRadio,Mode"})
      menu.AddButton(line);
    menu.Resize(142, 598);
  }

  static pyengine::Engine& engine() { return pyengine::GetPythonEngine(); }

  // Evaluates one expression in __main__, where the recorder lives. The module and its dictionary
  // are borrowed references and must not be released, while PyRun_String returns a new one that
  // Steal takes over. A Python error gives null, reported as a test failure.
  static pyengine::Ref Eval(const std::string& expression) {
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    pyengine::Ref result =
        pyengine::Ref::Steal(PyRun_String(expression.c_str(), Py_eval_input, globals, globals));
    if (!result) ADD_FAILURE() << expression << ": " << pyengine::FetchErrorText();
    return result;
  }
  static std::string EvalText(const std::string& expression) {
    pyengine::Ref value = Eval("str(" + expression + ")");
    return value ? pyengine::StrToLatin1(value.Get()).value_or("?") : "?";
  }
  // Python compares whole tuples here, so a count for Center leaves out reads of Center:_Range_.
  static int Count(const std::string& call) { return std::stoi(EvalText("recorder.calls.count(" + call + ")")); }

  // Declared ahead of menu, so they are destroyed after it and the handlers can use them for as
  // long as the menu exists.
  pyengine::Ref getter_;
  pyengine::Ref setter_;
  TTavikMenu menu;
};

TEST_F(ScriptOwnerTest, EachShownValueIsAskedForOnce) {
  menu.SetPage("Main");
  // This update and the read after it are answered from the cache, which keeps the counts at 1.
  menu.UpdatePage();
  menu.GetValue("Center");
  EXPECT_EQ(Count("('get', 'Center')"), 1);
  EXPECT_EQ(Count("('get', 'Center:_Range_')"), 1);
  EXPECT_EQ(Count("('get', 'Mode')"), 1);
  EXPECT_EQ(menu.SoftKey(1).valueText, "1.5k");
  EXPECT_EQ(menu.SoftKey(1).caption, "Center\n(Hz)");
  EXPECT_EQ(menu.SoftKey(2).cells[0].color, BoxColor::Window);

  // A new page reads everything afresh, once.
  menu.SetPage("Main");
  // The recorder's list is never emptied, so the count is the sum of both page builds.
  EXPECT_EQ(Count("('get', 'Center')"), 2);
  EXPECT_EQ(Count("('get', 'Center:_Unit_')"), 2);
}

TEST_F(ScriptOwnerTest, WritesReachTheScriptCheckedAndAreReadBack) {
  menu.SetPage("Main");
  EXPECT_EQ(menu.SetValue("Mode", "on"), 0);
  EXPECT_EQ(menu.SetValue("Center", "20M"), -220);  // clamped to 10M, refused by the script
  EXPECT_EQ(menu.SetValue("Center", "2500"), 0);
  EXPECT_EQ(menu.SetValue("Unknown", "1"), -100);
  // The list holds refused writes too: 10M and Unknown reached the script, which turned them down.
  // It also shows the normalised texts, On for on and 2.5k for 2500.
  EXPECT_EQ(EvalText("[c for c in recorder.calls if c[0] == 'set']"),
            "[('set', 'Mode', 'On'), ('set', 'Center', '10M'), ('set', 'Center', '2.5k'), ('set', 'Unknown', '1')]");
  menu.UpdatePage();
  // One read came from the page build, the second from this update, since the write had dropped
  // the cached value.
  EXPECT_EQ(Count("('get', 'Mode')"), 2);
  EXPECT_EQ(menu.SoftKey(1).valueText, "2.5k");
  EXPECT_EQ(menu.SoftKey(2).cells[1].color, BoxColor::Window);
  EXPECT_EQ(menu.SoftKey(2).cells[0].color, BoxColor::BtnFace);
}

}  // namespace
}  // namespace tavik
