#include "readout/unit_readout.h"

#include <exception>

#include <QtCore/qnamespace.h>

#include "forms/event_call.h"
#include "pyengine/errors.h"
#include "readout/console_prompt.h"
#include "scripting/data_module_python.h"

namespace tavik {
namespace {

constexpr int kDefaultWidth = 236;
constexpr int kDefaultHeight = 324;
constexpr int32_t kFirstReadoutTag = 16;
constexpr int32_t kLastReadoutTag = 25;

// The functions Bind keeps, in the order CallEvent takes them.
enum GlueFunction : size_t { kLabelClick, kGridClick, kGridDblClick };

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
    : TFloatingForm(shell), palette_(palette), glue_(ReadoutGlueLines, {"LabelClick", "GridClick", "GridDblClick"}) {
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

TFormReadout::~TFormReadout() = default;

void TFormReadout::FormCreate() {
  glue_.Release();
  TavikReadout1->ClearText();
  TavikReadout1->Reset();
  prompt_ = kPrompt;
  TavikReadout1->Console->OnKeyPress = [this](int key) { return ConsoleKeyPress(key); };
}

std::string TFormReadout::Prefix() const { return "Readout" + std::to_string(tag_ - 15); }

bool TFormReadout::HasReadoutTag() const { return tag_ >= kFirstReadoutTag && tag_ <= kLastReadoutTag; }

void TFormReadout::InvertColor(bool inverted) {
  SetColor(inverted ? ui::clWhite : ui::clBlack);
  SetFontColor(inverted ? ui::clBlack : ui::clWhite);
}

int32_t TFormReadout::Bind(const std::string& objectExpression) {
  if (!HasReadoutTag()) return kNotAvailable;
  return glue_.Bind(Prefix(), objectExpression);
}

int32_t TFormReadout::Unbind() {
  if (!HasReadoutTag()) return kNotAvailable;
  glue_.Release();
  return 0;
}

void TFormReadout::CallEvent(size_t function, const std::vector<int32_t>& arguments) {
  PyObject* callable = glue_.Function(function);
  if (tag_ == 0 || !callable) return;
  TDataModulePython* module = TDataModulePython::Current();
  if (!module) return;
  std::vector<EventArgument> values(arguments.begin(), arguments.end());
  CallScriptEvent(*module, callable, nullptr, values);
}

void TFormReadout::TavikReadout1LabelClick(QWidget*, int32_t n) { CallEvent(kLabelClick, {n}); }
void TFormReadout::TavikReadout1GridClick() { CallEvent(kGridClick, {}); }
void TFormReadout::TavikReadout1GridDblClick() { CallEvent(kGridDblClick, {}); }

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
