#include "menu/unit_menu.h"

#include <exception>

#include "forms/event_call.h"
#include "menu/menu_glue.h"
#include "pyengine/errors.h"
#include "pyengine/variant_conversion.h"
#include "scripting/data_module_python.h"
#include "tavik/key_codes.h"

namespace tavik {

namespace {

constexpr int kDesignWidth = 142;
constexpr int kDesignHeight = 598;

// The functions Bind keeps, in the order the handlers take them.
enum GlueFunction : size_t { kSetMenuValue, kGetMenuValue, kPageChanging, kPageChange };

}  // namespace

TFormMenu::TFormMenu(ShellServices& shell, TFormInput* statusLine)
    : TFloatingForm(shell),
      statusLine_(statusLine),
      glue_(MenuGlueLines, {"SetMenuValue", "GetMenuValue", "PageChanging", "PageChange"}) {
  setWindowTitle("FormMenu");
  SetFont(FormFont());
  SetClientSize(kDesignWidth, kDesignHeight);
  TavikMenu1 = new TTavikMenuWidget(this);
  TavikMenu1->SetBounds(0, 0, kDesignWidth, kDesignHeight);
  TavikMenu1->SetAlign(ui::Align::Client);

  TTavikMenu& menu = TavikMenu1->Menu();
  using namespace std::placeholders;
  menu.OnGetValue = std::bind(&TFormMenu::TavikMenu1GetValue, this, _1, _2, _3, _4);
  menu.OnSetValue = std::bind(&TFormMenu::TavikMenu1SetValue, this, _1, _2, _3, _4);
  menu.OnPageChanging = std::bind(&TFormMenu::TavikMenu1PageChanging, this, _1, _2, _3);
  menu.OnPageChange = std::bind(&TFormMenu::TavikMenu1PageChange, this, _1, _2, _3);
  menu.OnKnobChange = std::bind(&TFormMenu::TavikMenu1KnobChange, this, _1, _2, _3, _4, _5, _6);
  menu.OnCancelClick = std::bind(&TFormMenu::TavikMenu1CancelClick, this, _1);
  menu.OnSoftkeyClick = std::bind(&TFormMenu::TavikMenu1SoftkeyClick, this, _1, _2);
  menu.OnAbcChange = std::bind(&TFormMenu::TavikMenu1AbcChange, this, _1, _2);
}

TFormMenu::~TFormMenu() {
  // The menu may still report while its widget goes: nothing reaches the form.
  TTavikMenu& menu = TavikMenu1->Menu();
  menu.OnGetValue = nullptr;
  menu.OnSetValue = nullptr;
  menu.OnPageChanging = nullptr;
  menu.OnPageChange = nullptr;
  menu.OnKnobChange = nullptr;
  menu.OnCancelClick = nullptr;
  menu.OnSoftkeyClick = nullptr;
  menu.OnAbcChange = nullptr;
}

// ---- Binding ----------------------------------------------------------------

int32_t TFormMenu::Bind(const std::string& objectExpression) {
  glue_.Bind(MenuGluePrefix(objectExpression), objectExpression);
  return 0;
}

int32_t TFormMenu::Unbind() {
  glue_.Release();
  return 0;
}

// ---- Value and page events --------------------------------------------------

void TFormMenu::TavikMenu1GetValue(TTavikMenu&, const std::string& name, std::string& value, int32_t& errorCode) {
  TDataModulePython* module = TDataModulePython::Current();
  PyObject* getMenuValue = glue_.Function(kGetMenuValue);
  if (!getMenuValue || !module) {
    value.clear();
    errorCode = kMenuUnknownName;
    return;
  }
  int32_t code = 0;
  std::string text;
  ScriptCallback running(scriptCallbacks_);
  const bool done = CallScriptEvent(*module, getMenuValue, nullptr, {name}, [&](PyObject* result) {
    // The answer is a pair (error code, value text).
    const pyengine::Variant answer = pyengine::ToVariant(result);
    if (!answer.IsArray() || answer.AsArray().size() != 2)
      throw pyengine::ConversionError("OnGetMenuValue must return a pair (error code, value)");
    code = answer.Item(0).AsInteger();
    text = answer.Item(1).AsString();
  });
  if (done) {
    errorCode = code;
    value = text;
  } else {
    errorCode = kMenuNotAvailable;
  }
}

void TFormMenu::TavikMenu1SetValue(TTavikMenu&, const std::string& name, const std::string& value,
                                   int32_t& errorCode) {
  TDataModulePython* module = TDataModulePython::Current();
  PyObject* setMenuValue = glue_.Function(kSetMenuValue);
  if (!setMenuValue || !module) {
    errorCode = kMenuUnknownName;
    return;
  }
  int32_t code = 0;
  ScriptCallback running(scriptCallbacks_);
  const bool done = CallScriptEvent(*module, setMenuValue, nullptr, {name, value}, [&](PyObject* result) {
    code = pyengine::ToVariant(result).AsInteger();
  });
  errorCode = done ? code : kMenuNotAvailable;
}

void TFormMenu::CallPageEvent(PyObject* callable, const std::string& oldPage, const std::string& newPage) {
  TDataModulePython* module = TDataModulePython::Current();
  if (!callable || !module) return;
  ScriptCallback running(scriptCallbacks_);
  CallScriptEvent(*module, callable, nullptr, {oldPage, newPage});
}

void TFormMenu::TavikMenu1PageChanging(TTavikMenu&, const std::string& oldPage, const std::string& newPage) {
  CallPageEvent(glue_.Function(kPageChanging), oldPage, newPage);
}

void TFormMenu::TavikMenu1PageChange(TTavikMenu&, const std::string& oldPage, const std::string& newPage) {
  CallPageEvent(glue_.Function(kPageChange), oldPage, newPage);
}

// ---- Clicks become key events -----------------------------------------------

void TFormMenu::PostKeyEvent(int32_t code) {
  win::PostMessage(Shell().MainWindowHandle(), win::WM_USER, kEventClassKey, code);
}

void TFormMenu::TavikMenu1CancelClick(TTavikMenu&) { PostKeyEvent(KEY_ESC_DIRECT); }

void TFormMenu::TavikMenu1SoftkeyClick(TTavikMenu&, int32_t btn) {
  if (btn >= 1 && btn <= kMenuKeyCount) PostKeyEvent(KEY_ESC + btn);
}

// ---- Status line --------------------------------------------------------------

void TFormMenu::TavikMenu1AbcChange(TTavikMenu&, const std::string& abc) {
  if (!statusLine_) return;
  if (abc.empty()) {
    statusLine_->PanelAbc->Hide();
    return;
  }
  statusLine_->LabelAbc->SetCaption(abc);
  statusLine_->PanelAbc->Show();
}

void TFormMenu::TavikMenu1KnobChange(TTavikMenu&, const std::string& titleStr, const std::string& unitStr,
                                     const std::string& valueStr, const std::string& valueStr1,
                                     const std::string& valueStr2) {
  if (!statusLine_) return;
  TFormInput& line = *statusLine_;
  if (titleStr.empty() && unitStr.empty() && valueStr.empty() && valueStr1.empty() && valueStr2.empty()) {
    line.ImageKnob->Hide();
    line.PanelKnob1->Hide();
    line.PanelKnob0->Hide();
    return;
  }
  // A number split at its decimal point, or a single value.
  const bool split = !valueStr1.empty() || !valueStr2.empty();
  ui::TLabel* title = split ? line.LabelKnob1Title : line.LabelKnob0Title;
  ui::TLabel* value = split ? line.LabelKnob1Value2 : line.LabelKnob0Value;
  ui::TPanel* panel = split ? line.PanelKnob1 : line.PanelKnob0;
  if (split) {
    line.LabelKnob1Value1->SetCaption(valueStr1);
    line.LabelKnob1Value2->SetCaption(valueStr2);
  } else {
    line.LabelKnob0Value->SetCaption(valueStr);
  }
  if (!titleStr.empty())
    title->SetCaption(unitStr.empty() ? " " + titleStr + ": " : " " + titleStr + " (" + unitStr + "): ");
  const int abcWidth = line.PanelAbc->Visible() ? line.PanelAbc->Width() : 0;
  const int room = panel->Width() - value->Left() - abcWidth;
  if (!titleStr.empty() && room < value->Width()) title->SetCaption(unitStr.empty() ? " " : " (" + unitStr + "): ");
  line.ImageKnob->Show();
  panel->Show();
  (split ? line.PanelKnob0 : line.PanelKnob1)->Hide();
}

// ---- Automation -----------------------------------------------------------------

int TFormMenu::GetMenuValue(const std::string& name, std::string& value) {
  TTavikMenu& menu = TavikMenu1->Menu();
  value = menu.GetValue(name);
  return menu.ErrorCode();
}

int TFormMenu::SetMenuValue(const std::string& name, const std::string& value) {
  return TavikMenu1->Menu().SetValue(name, value);
}

void TFormMenu::SetPanelLockDisplay(bool locked) { TavikMenu1->Menu().SetPanelLock(locked); }

}  // namespace tavik
