#include "shell/measmenu.h"

#include <memory>
#include <string>

#include "forms/unit_input.h"
#include "menu/unit_menu.h"
#include "shell/form_lifetime.h"
#include "shell/main_window_controls.h"
#include "shell/module_conventions.h"

namespace tavik {
namespace {

// The menu form in the slot; null with the refusal raised when there is none.
TFormMenu* MenuFormOf(PyObject* self, const char* function) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  if (auto* form = dynamic_cast<TFormMenu*>(dataModule->Forms().MenuForm())) return form;
  Refuse(function, "the menu does not exist");
  return nullptr;
}

TTavikMenu* MenuOf(PyObject* self, const char* function) {
  TFormMenu* form = MenuFormOf(self, function);
  return form ? &form->TavikMenu1->Menu() : nullptr;
}

PyObject* Create(PyObject* self, PyObject* args) {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  if (!PyArg_ParseTuple(args, "iiii:Create", &left, &top, &width, &height)) return nullptr;
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  ShellServices& shell = dataModule->Shell();
  auto form = std::make_unique<TFormMenu>(shell, dynamic_cast<TFormInput*>(shell.StatusLineForm()));
  TFormMenu& created = *form;
  dataModule->Forms().AdoptMenuForm(std::move(form));
  if (width > 0 && height > 0) PlaceForm(created, left, top, width, height);
  Py_RETURN_NONE;
}

// The slot empties at once; a form inside one of its own script calls goes
// once that call has returned, any other at once.
PyObject* Destroy(PyObject* self, PyObject*) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  std::unique_ptr<MenuFormAccess> leaving = dataModule->Forms().TakeMenuForm();
  auto* form = dynamic_cast<TFormMenu*>(leaving.get());
  if (form && form->InScriptCallback()) {
    form->hide();
    leaving.release()->DisposeLater();
  }
  Py_RETURN_NONE;
}

PyObject* SetBounds(PyObject* self, PyObject* args) {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  if (!PyArg_ParseTuple(args, "iiii:SetBounds", &left, &top, &width, &height)) return nullptr;
  TFormMenu* form = MenuFormOf(self, "SetBounds");
  if (!form) return nullptr;
  PlaceForm(*form, left, top, width, height);
  Py_RETURN_NONE;
}

PyObject* Bind(PyObject* self, PyObject* args) {
  frame::Text expression;
  if (!PyArg_ParseTuple(args, "O&:Bind", frame::Text::Convert, &expression)) return nullptr;
  TFormMenu* form = MenuFormOf(self, "Bind");
  if (!form) return nullptr;
  form->Bind(expression.c_str());
  Py_RETURN_NONE;
}

PyObject* Unbind(PyObject* self, PyObject*) {
  TFormMenu* form = MenuFormOf(self, "Unbind");
  if (!form) return nullptr;
  form->Unbind();
  Py_RETURN_NONE;
}

// ---- Bodies of one shape, one row per function -------------------------------

// No arguments, nothing returned.
template <void (TTavikMenu::*Operation)(), const char* Name>
PyObject* Act(PyObject* self, PyObject*) {
  TTavikMenu* menu = MenuOf(self, Name);
  if (!menu) return nullptr;
  (menu->*Operation)();
  Py_RETURN_NONE;
}

// One text.
template <void (TTavikMenu::*Operation)(std::string_view), const char* Name>
PyObject* ActOnText(PyObject* self, PyObject* args) {
  frame::Text text;
  const std::string format = std::string("O&:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), frame::Text::Convert, &text)) return nullptr;
  TTavikMenu* menu = MenuOf(self, Name);
  if (!menu) return nullptr;
  (menu->*Operation)(text.c_str());
  Py_RETURN_NONE;
}

// Two texts.
template <void (TTavikMenu::*Operation)(std::string_view, std::string_view), const char* Name>
PyObject* ActOnTexts(PyObject* self, PyObject* args) {
  frame::Text first;
  frame::Text second;
  const std::string format = std::string("O&O&:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), frame::Text::Convert, &first, frame::Text::Convert, &second))
    return nullptr;
  TTavikMenu* menu = MenuOf(self, Name);
  if (!menu) return nullptr;
  (menu->*Operation)(first.c_str(), second.c_str());
  Py_RETURN_NONE;
}

// A path and a flag (any non-zero value is true).
template <void (TTavikMenu::*Operation)(std::string_view, bool), const char* Name>
PyObject* ActOnPathFlag(PyObject* self, PyObject* args) {
  frame::Text path;
  int flag = 0;
  const std::string format = std::string("O&i:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), frame::Text::Convert, &path, &flag)) return nullptr;
  TTavikMenu* menu = MenuOf(self, Name);
  if (!menu) return nullptr;
  (menu->*Operation)(path.c_str(), flag != 0);
  Py_RETURN_NONE;
}

// One integer.
template <void (TTavikMenu::*Operation)(int32_t), const char* Name>
PyObject* ActOnNumber(PyObject* self, PyObject* args) {
  int number = 0;
  const std::string format = std::string("i:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), &number)) return nullptr;
  TTavikMenu* menu = MenuOf(self, Name);
  if (!menu) return nullptr;
  (menu->*Operation)(number);
  Py_RETURN_NONE;
}

// An item index counted over all sub-pages and an optional turn-page flag.
template <void (TTavikMenu::*Operation)(int32_t, bool), const char* Name>
PyObject* ActOnIndex(PyObject* self, PyObject* args) {
  int index = 0;
  int turn = 0;
  const std::string format = std::string("i|i:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), &index, &turn)) return nullptr;
  TTavikMenu* menu = MenuOf(self, Name);
  if (!menu) return nullptr;
  (menu->*Operation)(index, turn != 0);
  Py_RETURN_NONE;
}

// An integer read, no arguments.
template <int32_t (TTavikMenu::*Read)() const, const char* Name>
PyObject* ReadNumber(PyObject* self, PyObject*) {
  TTavikMenu* menu = MenuOf(self, Name);
  if (!menu) return nullptr;
  return PyLong_FromLong((menu->*Read)());
}

// ---- Values ------------------------------------------------------------------

// (error code, value text) as the read left them.
PyObject* ValueResult(TTavikMenu& menu, const std::string& value) {
  return Py_BuildValue("(iN)", int(menu.ErrorCode()), frame::TextResult(value.c_str()));
}

PyObject* GetValue(PyObject* self, PyObject* args) {
  frame::Text name;
  if (!PyArg_ParseTuple(args, "O&:GetValue", frame::Text::Convert, &name)) return nullptr;
  TTavikMenu* menu = MenuOf(self, "GetValue");
  if (!menu) return nullptr;
  return ValueResult(*menu, menu->GetValue(name.c_str()));
}

PyObject* GetValueAlias(PyObject* self, PyObject* args) {
  frame::Text name;
  frame::Text alias;
  if (!PyArg_ParseTuple(args, "O&O&:GetValueAlias", frame::Text::Convert, &name, frame::Text::Convert, &alias))
    return nullptr;
  TTavikMenu* menu = MenuOf(self, "GetValueAlias");
  if (!menu) return nullptr;
  return ValueResult(*menu, menu->GetValueAlias(name.c_str(), alias.c_str()));
}

PyObject* SetValue(PyObject* self, PyObject* args) {
  frame::Text name;
  frame::Text value;
  if (!PyArg_ParseTuple(args, "O&O&:SetValue", frame::Text::Convert, &name, frame::Text::Convert, &value))
    return nullptr;
  TTavikMenu* menu = MenuOf(self, "SetValue");
  if (!menu) return nullptr;
  menu->SetValue(name.c_str(), value.c_str());
  return PyLong_FromLong(menu->ErrorCode());
}

PyObject* SetValueAlias(PyObject* self, PyObject* args) {
  frame::Text name;
  frame::Text alias;
  frame::Text value;
  if (!PyArg_ParseTuple(args, "O&O&O&:SetValueAlias", frame::Text::Convert, &name, frame::Text::Convert, &alias,
                        frame::Text::Convert, &value))
    return nullptr;
  TTavikMenu* menu = MenuOf(self, "SetValueAlias");
  if (!menu) return nullptr;
  menu->SetValueAlias(name.c_str(), alias.c_str(), value.c_str());
  return PyLong_FromLong(menu->ErrorCode());
}

// ---- Pages -------------------------------------------------------------------

PyObject* GetPage(PyObject* self, PyObject*) {
  TTavikMenu* menu = MenuOf(self, "GetPage");
  if (!menu) return nullptr;
  return frame::TextResult(menu->GetPage().c_str());
}

PyObject* CheckPage(PyObject* self, PyObject* args) {
  frame::Text path;
  if (!PyArg_ParseTuple(args, "O&:CheckPage", frame::Text::Convert, &path)) return nullptr;
  TTavikMenu* menu = MenuOf(self, "CheckPage");
  if (!menu) return nullptr;
  return PyLong_FromLong(menu->CheckPage(path.c_str()) ? 1 : 0);
}

// ---- Busy state --------------------------------------------------------------

// Counted: the first request sets the menu's and the main window's busy
// flags, the request that ends the last one clears them; surplus ends do
// nothing.
PyObject* SetBusy(PyObject* self, PyObject* args) {
  int flag = 0;
  if (!PyArg_ParseTuple(args, "i:SetBusy", &flag)) return nullptr;
  TTavikMenu* menu = MenuOf(self, "SetBusy");
  if (!menu) return nullptr;
  TDataModulePython& dataModule = *DataModuleOf(self);
  MainWindowControls* mainWindow = MainWindowControlsOf(dataModule);
  MenuBusyCount& busy = dataModule.MenuBusy();
  std::lock_guard<std::mutex> lock(busy.section);
  if (flag != 0) {
    if (busy.count == 0) {
      menu->SetBusy(true);
      if (mainWindow) mainWindow->SetBusy(true);
    }
    ++busy.count;
  } else if (busy.count > 0 && --busy.count == 0) {
    menu->SetBusy(false);
    if (mainWindow) mainWindow->SetBusy(false);
  }
  Py_RETURN_NONE;
}

// The names the shaped bodies refuse with.
constexpr char kKey[] = "Key";
constexpr char kAddButton[] = "AddButton";
constexpr char kAddValue[] = "AddValue";
constexpr char kChangeValue[] = "ChangeValue";
constexpr char kSetPage[] = "SetPage";
constexpr char kGetSubPage[] = "GetSubPage";
constexpr char kSetSubPage[] = "SetSubPage";
constexpr char kBackPage[] = "BackPage";
constexpr char kClearPageHistory[] = "ClearPageHistory";
constexpr char kRedrawPage[] = "RedrawPage";
constexpr char kUpdatePage[] = "UpdatePage";
constexpr char kSetButtonEnable[] = "SetButtonEnable";
constexpr char kSetButtonVisible[] = "SetButtonVisible";
constexpr char kDeleteButtons[] = "DeleteButtons";
constexpr char kDeleteValues[] = "DeleteValues";
constexpr char kSetCurrentButton[] = "SetCurrentButton";
constexpr char kSetButton[] = "SetButton";
constexpr char kGetButton[] = "GetButton";
constexpr char kSetCurrentButtonIndex[] = "SetCurrentButtonIndex";
constexpr char kSetButtonIndex[] = "SetButtonIndex";
constexpr char kGetButtonIndex[] = "GetButtonIndex";
constexpr char kSetLockKnobAssignment[] = "SetLockKnobAssignment";
constexpr char kSetPageTitleAlias[] = "SetPageTitleAlias";

// The module's functions in their table order.
const ModuleRow kRows[] = {
    {"Create", GuiFunction<Create>},
    {"Destroy", GuiFunction<Destroy>},
    {"SetBounds", GuiFunction<SetBounds>},
    {"Bind", GuiFunction<Bind>},
    {"Unbind", GuiFunction<Unbind>},
    {kKey, GuiFunction<ActOnNumber<&TTavikMenu::Key, kKey>>},
    {kAddButton, GuiFunction<ActOnText<&TTavikMenu::AddButton, kAddButton>>},
    {kAddValue, GuiFunction<ActOnTexts<&TTavikMenu::AddValue, kAddValue>>},
    {kChangeValue, GuiFunction<ActOnTexts<&TTavikMenu::ChangeValue, kChangeValue>>},
    {"GetValueAlias", GuiFunction<GetValueAlias>},
    {"GetValue", GuiFunction<GetValue>},
    {"SetValueAlias", GuiFunction<SetValueAlias>},
    {"SetValue", GuiFunction<SetValue>},
    {"GetPage", GuiFunction<GetPage>},
    {kSetPage, GuiFunction<ActOnText<&TTavikMenu::SetPage, kSetPage>>},
    {kGetSubPage, GuiFunction<ReadNumber<&TTavikMenu::GetSubPage, kGetSubPage>>},
    {kSetSubPage, GuiFunction<ActOnNumber<&TTavikMenu::SetSubPage, kSetSubPage>>},
    {kBackPage, GuiFunction<Act<&TTavikMenu::BackPage, kBackPage>>},
    {kClearPageHistory, GuiFunction<Act<&TTavikMenu::ClearPageHistory, kClearPageHistory>>},
    {kRedrawPage, GuiFunction<Act<&TTavikMenu::RedrawPage, kRedrawPage>>},
    {kUpdatePage, GuiFunction<Act<&TTavikMenu::UpdatePage, kUpdatePage>>},
    {kSetButtonEnable, GuiFunction<ActOnPathFlag<&TTavikMenu::SetButtonEnable, kSetButtonEnable>>},
    {kSetButtonVisible, GuiFunction<ActOnPathFlag<&TTavikMenu::SetButtonVisible, kSetButtonVisible>>},
    {kDeleteButtons, GuiFunction<ActOnText<&TTavikMenu::DeleteButtons, kDeleteButtons>>},
    {kDeleteValues, GuiFunction<ActOnText<&TTavikMenu::DeleteValues, kDeleteValues>>},
    {"CheckPage", GuiFunction<CheckPage>},
    {kSetCurrentButton, GuiFunction<ActOnNumber<&TTavikMenu::SetCurrentButton, kSetCurrentButton>>},
    {kSetButton, GuiFunction<ActOnNumber<&TTavikMenu::SetButton, kSetButton>>},
    {kGetButton, GuiFunction<ReadNumber<&TTavikMenu::GetButton, kGetButton>>},
    {kSetCurrentButtonIndex, GuiFunction<ActOnIndex<&TTavikMenu::SetCurrentButtonIndex, kSetCurrentButtonIndex>>},
    {kSetButtonIndex, GuiFunction<ActOnIndex<&TTavikMenu::SetButtonIndex, kSetButtonIndex>>},
    {kGetButtonIndex, GuiFunction<ReadNumber<&TTavikMenu::GetButtonIndex, kGetButtonIndex>>},
    {"SetBusy", GuiFunction<SetBusy>},
    {kSetLockKnobAssignment, GuiFunction<ActOnText<&TTavikMenu::SetLockKnobAssignment, kSetLockKnobAssignment>>},
    {kSetPageTitleAlias, GuiFunction<ActOnTexts<&TTavikMenu::SetPageTitleAlias, kSetPageTitleAlias>>},
};

}  // namespace

void FillMeasMenuRows(ModuleRows& rows) {
  rows.Fill(kRows);
}

}  // namespace tavik
