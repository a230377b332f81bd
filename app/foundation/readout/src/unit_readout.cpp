#include "readout/unit_readout.h"

#include <exception>

#include <QtCore/qnamespace.h>

#include "forms/bound_events.h"
#include "forms/event_call.h"
#include "pyengine/errors.h"
#include "readout/console_prompt.h"
#include "scripting/data_module_python.h"

namespace tavik {
namespace {

constexpr int kDefaultWidth = 236;
constexpr int kDefaultHeight = 324;
constexpr int32_t kNotAvailable = -200;
constexpr int32_t kFirstReadoutTag = 16;
constexpr int32_t kLastReadoutTag = 25;

// Runs compiled code or a script in the main module; a failure prints its
// traceback to the script's error output, which the console shows. A
// SystemExit ("exit()") is such a failure too: the console never ends the
// instrument.
void RunInMain(PyObject* code) {
  PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
  pyengine::Ref result = pyengine::Ref::Steal(PyEval_EvalCode(code, globals, globals));
  if (!result) pyengine::PrintPendingError();
}

void RunScriptInMain(const std::string& script) {
  PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
  pyengine::Ref result = pyengine::Ref::Steal(PyRun_String(script.c_str(), Py_file_input, globals, globals));
  if (!result) pyengine::PrintPendingError();
}

}  // namespace

std::vector<std::string> ReadoutGlueLines(const std::string& prefix, const std::string& object) {
  return {
      "def " + prefix + "LabelClick(n):", "  " + object + ".OnLabelClick(n)",
      "def " + prefix + "GridClick():",   "  " + object + ".OnGridClick()",
      "def " + prefix + "GridDblClick():", "  " + object + ".OnGridDblClick()",
  };
}

TFormReadout::TFormReadout(ShellServices& shell, const ui::LogicalPalette* palette)
    : TFloatingForm(shell), palette_(palette) {
  SetColor(ui::clBlack);
  SetFont(FormFont(ui::clWhite));

  Shape1 = new ui::TShape(this);
  Shape1->pen.color = ui::clGray;
  Shape1->SetHeight(1);
  Shape1->SetAlign(ui::Align::Bottom);
  Shape1->Hide();

  TavikReadout1 = new TTavikReadout(this);
  TavikReadout1->SetAlign(ui::Align::Client);
  TavikReadout1->SetReadOnly(true);
  TavikReadout1->SetRowSelect(false);
  TavikReadout1->OnLabelClick = [this](QWidget* sender, int32_t n) { TavikReadout1LabelClick(sender, n); };
  TavikReadout1->OnGridClick = [this] { TavikReadout1GridClick(); };
  TavikReadout1->OnGridDblClick = [this] { TavikReadout1GridDblClick(); };

  SetClientSize(kDefaultWidth, kDefaultHeight);
  FormCreate();
}

TFormReadout::~TFormReadout() { ReleaseCallables(); }

void TFormReadout::FormCreate() {
  ReleaseCallables();
  TavikReadout1->ClearText();
  TavikReadout1->Reset();
  prompt_ = kPrompt;
  TavikReadout1->Console->OnKeyPress = [this](int key) { return ConsoleKeyPress(key); };
}

std::string TFormReadout::Prefix() const { return "Readout" + std::to_string(tag_ - 15); }

void TFormReadout::ReleaseCallables() {
  ReleaseScriptReference(labelClick_);
  ReleaseScriptReference(gridClick_);
  ReleaseScriptReference(gridDblClick_);
}

void TFormReadout::InvertColor(bool inverted) {
  SetColor(inverted ? ui::clWhite : ui::clBlack);
  SetFontColor(inverted ? ui::clBlack : ui::clWhite);
}

int32_t TFormReadout::Bind(const std::string& objectExpression) {
  if (tag_ < kFirstReadoutTag || tag_ > kLastReadoutTag) return kNotAvailable;
  TDataModulePython* module = TDataModulePython::Current();
  if (!module) return kNotAvailable;
  PythonLock lock(*module);
  labelClick_.Release();
  gridClick_.Release();
  gridDblClick_.Release();
  const std::string prefix = Prefix();
  try {
    module->Engine().ExecStrings(ReadoutGlueLines(prefix, objectExpression));
  } catch (const std::exception& error) {
    module->ShowPythonError(error.what());
  }
  labelClick_ = module->Engine().FindFunction("__main__", prefix + "LabelClick");
  gridClick_ = module->Engine().FindFunction("__main__", prefix + "GridClick");
  gridDblClick_ = module->Engine().FindFunction("__main__", prefix + "GridDblClick");
  return 0;
}

int32_t TFormReadout::Unbind() {
  if (tag_ < kFirstReadoutTag || tag_ > kLastReadoutTag) return kNotAvailable;
  ReleaseCallables();
  return 0;
}

void TFormReadout::CallEvent(const pyengine::Ref& callable, const std::vector<int32_t>& arguments) {
  if (tag_ == 0 || !callable) return;
  TDataModulePython* module = TDataModulePython::Current();
  if (!module) return;
  std::vector<EventArgument> values(arguments.begin(), arguments.end());
  CallScriptEvent(*module, callable.Get(), nullptr, values);
}

void TFormReadout::TavikReadout1LabelClick(QWidget*, int32_t n) { CallEvent(labelClick_, {n}); }
void TFormReadout::TavikReadout1GridClick() { CallEvent(gridClick_, {}); }
void TFormReadout::TavikReadout1GridDblClick() { CallEvent(gridDblClick_, {}); }

bool TFormReadout::ConsoleKeyPress(int key) {
  if ((key != Qt::Key_Return && key != Qt::Key_Enter) || TavikReadout1->ReadOnly()) return false;
  TDataModulePython* module = TDataModulePython::Current();
  if (!module) return false;
  RunPromptLine(*module);
  return true;
}

void TFormReadout::RunPromptLine(TDataModulePython& module) {
  {
    PythonLock lock(module);
    PromptAction action = ReadPromptLine(SplitLines(TavikReadout1->GetText()));
    switch (action.kind) {
      case PromptAction::Kind::Statement: {
        pyengine::Ref code;
        switch (CompileInteractive(action.statement, code)) {
          case StatementState::Complete:
            RunInMain(code.Get());
            break;
          case StatementState::Incomplete:
            PyErr_Clear();
            prompt_ = kContinuationPrompt;
            break;
          case StatementState::Invalid:
            // The syntax error shows between the prompts; the prompt stays.
            pyengine::PrintPendingError();
            break;
        }
        break;
      }
      case PromptAction::Kind::Block: {
        prompt_ = kPrompt;
        std::string script;
        for (const std::string& line : action.lines) script += line + "\n";
        RunScriptInMain(script);
        break;
      }
      case PromptAction::Kind::Nothing:
        break;
    }
    module.Engine().FlushOutput();
  }
  TavikReadout1->WriteLine("");
  TavikReadout1->Write(prompt_);
}

}  // namespace tavik
