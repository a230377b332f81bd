#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <memory>

#include "data_module_fixture.h"
#include "test_application.h"
#include "readout/console_prompt.h"
#include "readout/unit_readout.h"

namespace tavik::testing {
namespace {

class FormReadoutTest : public DataModuleTest {
 protected:
  void SetUp() override {
    TestApplication();
    DataModuleTest::SetUp();
    Exec({
        "class Probe:",
        "  def __init__(self):",
        "    self.calls = []",
        "  def OnLabelClick(self, n):",
        "    self.calls.append(('label', n))",
        "  def OnGridClick(self):",
        "    self.calls.append('grid')",
        "  def OnGridDblClick(self):",
        "    self.calls.append('double')",
        "probe = Probe()",
    });
    form = std::make_unique<TFormReadout>(shell, nullptr);
    form->SetTag(16);
  }
  void TearDown() override {
    form.reset();
    {
      PythonLock lock(*module);
      module->Engine().RestoreConsoleOutput();
    }
    Exec({"for name in [n for n in globals() if n.startswith('Readout') or n in ('probe', 'Probe')]:",
          "  del globals()[name]"});
    DataModuleTest::TearDown();
  }

  // Script output into the form's console, as the readout module sends it.
  void ConsoleTakesOutput() {
    PythonLock lock(*module);
    module->Engine().RedirectOutput([this](const std::string& line) { form->TavikReadout1->WriteLine(line); });
  }

  // Types text at the caret and presses Return in the console.
  void Type(const std::string& text) {
    form->TavikReadout1->Write(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(form->TavikReadout1->Console, &press);
  }

  std::unique_ptr<TFormReadout> form;
};

TEST_F(FormReadoutTest, BindAndUnbindOnlyForReadoutSlots) {
  for (int tag : {0, 15, 26}) {
    form->SetTag(tag);
    EXPECT_EQ(form->Bind("probe"), -200) << tag;
    EXPECT_EQ(form->Unbind(), -200) << tag;
  }
  EXPECT_EQ(Eval("[n for n in globals() if n.startswith('Readout')]"), "[]");
  form->SetTag(25);
  EXPECT_EQ(form->Prefix(), "Readout10");
  EXPECT_EQ(form->Bind("probe"), 0);
  EXPECT_EQ(Eval("sorted(n for n in globals() if n.startswith('Readout'))"),
            "['Readout10GridClick', 'Readout10GridDblClick', 'Readout10LabelClick']");
}

TEST_F(FormReadoutTest, ClicksReachTheBoundObject) {
  form->TavikReadout1LabelClick(nullptr, 12);  // nothing bound yet
  ASSERT_EQ(form->Bind("probe"), 0);
  form->TavikReadout1->SetLabelProperty(12, "Caption", "Level");
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(form->TavikReadout1->Label(12), &click);
  form->TavikReadout1->SetGridAlign("Client", 100);
  form->TavikReadout1->SetLabelAlign("None", 0);
  QRect cell = form->TavikReadout1->Grid->CellRect(1, 1);
  QMouseEvent gridClick(QEvent::MouseButtonPress, cell.center(), cell.center(), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
  QCoreApplication::sendEvent(form->TavikReadout1->Grid, &gridClick);
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, cell.center(), cell.center(), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form->TavikReadout1->Grid, &doubleClick);
  EXPECT_EQ(Eval("probe.calls"), "[('label', 12), 'grid', 'double']");

  ASSERT_EQ(form->Unbind(), 0);
  form->TavikReadout1GridClick();
  EXPECT_EQ(Eval("len(probe.calls)"), "3");
}

TEST_F(FormReadoutTest, ScriptFailureOfAnEventGoesToTheMessageLine) {
  Exec({"class Broken:", "  def OnGridClick(self):", "    raise ValueError('no grid here')", "broken = Broken()"});
  ASSERT_EQ(form->Bind("broken"), 0);
  form->TavikReadout1GridClick();
  EXPECT_NE(shell.Read(shell.errorText).find("no grid here"), std::string::npos);
  Exec({"del broken, Broken"});
}

TEST_F(FormReadoutTest, ReadOnlyConsoleDoesNotTakeReturn) {
  EXPECT_TRUE(form->TavikReadout1->ReadOnly());
  EXPECT_FALSE(form->ConsoleKeyPress(Qt::Key_Return));
  form->TavikReadout1->SetText(">>> x = 5");
  Type("");
  EXPECT_EQ(Eval("'x' in globals()"), "False");
}

TEST_F(FormReadoutTest, InteractivePromptRunsStatementsAndBlocks) {
  ConsoleTakesOutput();
  TTavikReadout& readout = *form->TavikReadout1;
  readout.SetReadOnly(false);
  readout.SetText(">>> ");
  Type("1+1");
  EXPECT_EQ(readout.GetText(), ">>> 1+1\n2\n>>> ");
  Type("for i in range(3):");
  EXPECT_EQ(form->Prompt(), "... ");
  Type("  print(i * 10)");
  EXPECT_EQ(readout.Console->LastLine(), "... ");
  Type("");
  EXPECT_EQ(form->Prompt(), ">>> ");
  EXPECT_EQ(readout.GetText(),
            ">>> 1+1\n2\n>>> for i in range(3):\n...   print(i * 10)\n... \n0\n10\n20\n>>> ");
  // Errors show between the prompts and change nothing else.
  Type("1/0");
  EXPECT_NE(readout.GetText().find("ZeroDivisionError"), std::string::npos);
  EXPECT_EQ(readout.Console->LastLine(), ">>> ");
  // A line without a prompt runs nothing.
  readout.WriteLine("x = 7");
  Type("");
  EXPECT_EQ(Eval("'x' in globals()"), "False");
}

TEST_F(FormReadoutTest, ExitAtTheConsoleIsAnErrorNotTheEndOfTheInstrument) {
  ConsoleTakesOutput();
  TTavikReadout& readout = *form->TavikReadout1;
  readout.SetReadOnly(false);
  for (const char* line : {"exit()", "raise SystemExit", "import sys; sys.exit(3)"}) {
    SCOPED_TRACE(line);
    readout.SetText(">>> ");
    Type(line);  // this process would end here if the error were handled as the interpreter's own exit
    EXPECT_NE(readout.GetText().find("SystemExit"), std::string::npos);
    EXPECT_EQ(readout.Console->LastLine(), ">>> ");
  }
  readout.SetText(">>> ");
  Type("40+2");
  EXPECT_EQ(readout.GetText(), ">>> 40+2\n42\n>>> ");
}

TEST_F(FormReadoutTest, InvertedFormSwitchesEveryColourAttribute) {
  TTavikReadout& readout = *form->TavikReadout1;
  EXPECT_EQ(form->Width(), 236);
  EXPECT_EQ(form->Height(), 324);
  readout.SetLabelProperty(4, "Color", "Red,Blue");
  readout.SetLabelProperty(5, "Caption", "plain");
  readout.SetConsoleProperty("FontColor", "Yellow,Navy");
  form->InvertColor(true);
  EXPECT_EQ(readout.Color(), ui::clWhite);
  EXPECT_EQ(readout.Font().color, ui::clBlack);
  EXPECT_EQ(readout.Label(4)->Color(), ui::clBlue);
  EXPECT_EQ(readout.Label(5)->Color(), ui::clWhite);
  EXPECT_EQ(readout.Label(5)->Font().color, ui::clBlack);
  EXPECT_EQ(readout.Console->Font().color, ui::clNavy);
  form->InvertColor(false);
  EXPECT_EQ(readout.Label(4)->Color(), ui::clRed);
  EXPECT_EQ(readout.Console->Font().color, ui::clYellow);
}

TEST_F(FormReadoutTest, TabReachesTheConsoleOnlyWhileEditable) {
  TTavikReadout& readout = *form->TavikReadout1;
  for (bool readOnly : {true, false}) {
    readout.SetReadOnly(readOnly);
    readout.SetText("a");
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QCoreApplication::sendEvent(readout.Console, &tab);
    EXPECT_EQ(readout.GetText(), readOnly ? "a" : "a\t") << readOnly;
  }
}

TEST(PromptLineTest, WhatTheLastLineAsksFor) {
  using Kind = PromptAction::Kind;
  struct Case {
    std::vector<std::string> lines;
    Kind kind;
    std::vector<std::string> run;
  };
  const Case cases[] = {
      {{">>> 1+1"}, Kind::Statement, {"1+1"}},
      {{">>> "}, Kind::Nothing, {}},
      {{">>>  "}, Kind::Statement, {" "}},
      {{"2"}, Kind::Nothing, {}},
      {{">>> if x:", "...   y()", "... "}, Kind::Block, {"if x:", "  y()", ""}},
      {{">>> a", ">>> if x:", "... "}, Kind::Block, {"if x:", ""}},
      {{"junk", "...   y()", "... "}, Kind::Nothing, {}},
      {{"...   y()", "... "}, Kind::Nothing, {}},
      {{"... x"}, Kind::Nothing, {}},
  };
  for (const Case& c : cases) {
    PromptAction action = ReadPromptLine(c.lines);
    EXPECT_EQ(action.kind, c.kind) << c.lines.back();
    std::vector<std::string> run;
    if (action.kind == Kind::Statement) run = {action.statement};
    if (action.kind == Kind::Block) run = action.lines;
    EXPECT_EQ(run, c.run) << c.lines.back();
  }
}

TEST_F(FormReadoutTest, CompleteOrIncompleteAsTheInterpretersCodeopDecides) {
  const std::vector<std::string> statements = {
      "1+1", "x = 3", "for i in range(3):", "if x:", "def f(a,", "x = (1,", "print('a')", "# just a comment",
      "  ", "class C: pass", "while True:", "x = [", "'''open", "1 +* 2", "lambda: (", "return 5", "x = 1 \\",
      "@decorator", "try:", "else:", "with open('f') as f:", ")",
  };
  Exec({"import codeop", "def codeop_state(s):", "  try:",
        "    return 'Complete' if codeop.compile_command(s, '<console>', 'single') else 'Incomplete'",
        "  except (SyntaxError, ValueError, OverflowError):", "    return 'Invalid'"});
  const char* names[] = {"Complete", "Incomplete", "Invalid"};
  for (const std::string& statement : statements) {
    StatementState state;
    {
      PythonLock lock(*module);
      pyengine::Ref code;
      state = CompileInteractive(statement, code);
      EXPECT_EQ(bool(code), state == StatementState::Complete) << statement;
      PyErr_Clear();
    }
    {
      // The statement reaches the script as a value, never as source text.
      PythonLock lock(*module);
      pyengine::Ref text =
          pyengine::Ref::Steal(PyUnicode_DecodeLatin1(statement.data(), Py_ssize_t(statement.size()), nullptr));
      PyDict_SetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "_statement", text.Get());
    }
    EXPECT_EQ(names[int(state)], Eval("codeop_state(_statement)")) << statement;
  }
  Exec({"del _statement, codeop_state"});
}

}  // namespace
}  // namespace tavik::testing
