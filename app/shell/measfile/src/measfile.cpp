#include "shell/measfile.h"

#include <memory>
#include <string>

#include "filebrowser/unit_file.h"
#include "shell/form_lifetime.h"
#include "shell/module_conventions.h"

namespace tavik {
namespace {

// The file form in the slot; null with the refusal raised when there is none.
TFormFile* FileFormOf(PyObject* self, const char* function) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  if (auto* form = dynamic_cast<TFormFile*>(dataModule->Forms().FileForm())) return form;
  Refuse(function, "the file form does not exist");
  return nullptr;
}

// A new form takes the slot; the earlier one is hidden and lives on, no
// longer addressed. The new form stays hidden.
PyObject* Create(PyObject* self, PyObject* args) {
  int left = 0, top = 0, width = 0, height = 0;
  if (!PyArg_ParseTuple(args, "iiii:Create", &left, &top, &width, &height)) return nullptr;
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  FormTable& forms = dataModule->Forms();
  if (auto* earlier = dynamic_cast<TFormFile*>(forms.FileForm())) earlier->hide();
  auto form = std::make_unique<TFormFile>(dataModule->Shell());
  if (width > 0 && height > 0) form->SetRelativeBounds(left, top, width, height);
  forms.AdoptFileForm(std::move(form));
  Py_RETURN_NONE;
}

// Empties the slot; the form goes once the current event has been handled.
PyObject* Destroy(PyObject* self, PyObject*) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  if (std::unique_ptr<FloatingForm> leaving = dataModule->Forms().TakeFileForm()) {
    if (auto* form = dynamic_cast<TFormFile*>(leaving.get())) form->hide();
    leaving.release()->DisposeLater();
  }
  Py_RETURN_NONE;
}

PyObject* SetBounds(PyObject* self, PyObject* args) {
  int left = 0, top = 0, width = 0, height = 0;
  if (!PyArg_ParseTuple(args, "iiii:SetBounds", &left, &top, &width, &height)) return nullptr;
  TFormFile* form = FileFormOf(self, "SetBounds");
  if (!form) return nullptr;
  PlaceForm(*form, left, top, width, height);
  Py_RETURN_NONE;
}

// ---- Bodies of one shape, one row per function -------------------------------

// No arguments (any passed are ignored), nothing returned.
template <void (TFormFile::*Operation)(), const char* Name>
PyObject* Act(PyObject* self, PyObject*) {
  TFormFile* form = FileFormOf(self, Name);
  if (!form) return nullptr;
  (form->*Operation)();
  Py_RETURN_NONE;
}

// No arguments (any passed are ignored), a text returned.
template <std::string (TFormFile::*Read)() const, const char* Name>
PyObject* ReadText(PyObject* self, PyObject*) {
  TFormFile* form = FileFormOf(self, Name);
  if (!form) return nullptr;
  return frame::TextResult((form->*Read)().c_str());
}

// One text, nothing returned.
template <void (TFormFile::*Operation)(const std::string&), const char* Name>
PyObject* ActOnText(PyObject* self, PyObject* args) {
  frame::Text text;
  const std::string format = std::string("O&:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), frame::Text::Convert, &text)) return nullptr;
  TFormFile* form = FileFormOf(self, Name);
  if (!form) return nullptr;
  (form->*Operation)(text.c_str());
  Py_RETURN_NONE;
}

// A folder; 1 when it was taken, else 0.
template <bool (TFormFile::*Operation)(const std::string&), const char* Name>
PyObject* SetDirectory(PyObject* self, PyObject* args) {
  frame::Text path;
  const std::string format = std::string("O&:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), frame::Text::Convert, &path)) return nullptr;
  TFormFile* form = FileFormOf(self, Name);
  if (!form) return nullptr;
  return PyLong_FromLong((form->*Operation)(path.c_str()) ? 1 : 0);
}

PyObject* SetFolderVisible(PyObject* self, PyObject* args) {
  int flag = 0;
  if (!PyArg_ParseTuple(args, "i:SetFolderVisible", &flag)) return nullptr;
  TFormFile* form = FileFormOf(self, "SetFolderVisible");
  if (!form) return nullptr;
  form->SetFolderVisible(flag != 0);
  Py_RETURN_NONE;
}

// The names the shaped bodies refuse with.
constexpr char kShowBrowser[] = "ShowBrowser";
constexpr char kBrowsePrev[] = "BrowsePrev";
constexpr char kBrowseNext[] = "BrowseNext";
constexpr char kBrowseExpand[] = "BrowseExpand";
constexpr char kBrowseCollapse[] = "BrowseCollapse";
constexpr char kSetBrowserFilter[] = "SetBrowserFilter";
constexpr char kGetBrowserDirectory[] = "GetBrowserDirectory";
constexpr char kSetBrowserDirectory[] = "SetBrowserDirectory";
constexpr char kGetBrowserFile[] = "GetBrowserFile";
constexpr char kSetBrowserFile[] = "SetBrowserFile";
constexpr char kRefreshBrowser[] = "RefreshBrowser";
constexpr char kShowSelector[] = "ShowSelector";
constexpr char kSelectAbove[] = "SelectAbove";
constexpr char kSelectBelow[] = "SelectBelow";
constexpr char kSetSelectorFilter[] = "SetSelectorFilter";
constexpr char kGetSelectorDirectory[] = "GetSelectorDirectory";
constexpr char kSetSelectorDirectory[] = "SetSelectorDirectory";
constexpr char kGetSelectorFile[] = "GetSelectorFile";
constexpr char kSetSelectorFile[] = "SetSelectorFile";

// The module's functions in their table order.
const ModuleRow kRows[] = {
    {"Create", GuiFunction<Create>},
    {"Destroy", GuiFunction<Destroy>},
    {"SetBounds", GuiFunction<SetBounds>},
    {kShowBrowser, GuiFunction<Act<&TFormFile::ShowBrowser, kShowBrowser>>},
    {kBrowsePrev, GuiFunction<Act<&TFormFile::BrowsePrev, kBrowsePrev>>},
    {kBrowseNext, GuiFunction<Act<&TFormFile::BrowseNext, kBrowseNext>>},
    {kBrowseExpand, GuiFunction<Act<&TFormFile::BrowseExpand, kBrowseExpand>>},
    {kBrowseCollapse, GuiFunction<Act<&TFormFile::BrowseCollapse, kBrowseCollapse>>},
    {kSetBrowserFilter, GuiFunction<ActOnText<&TFormFile::SetBrowserFilter, kSetBrowserFilter>>},
    {kGetBrowserDirectory, GuiFunction<ReadText<&TFormFile::GetBrowserDirectory, kGetBrowserDirectory>>},
    {kSetBrowserDirectory, GuiFunction<SetDirectory<&TFormFile::SetBrowserDirectory, kSetBrowserDirectory>>},
    {kGetBrowserFile, GuiFunction<ReadText<&TFormFile::GetBrowserFile, kGetBrowserFile>>},
    {kSetBrowserFile, GuiFunction<ActOnText<&TFormFile::SetBrowserFile, kSetBrowserFile>>},
    {kRefreshBrowser, GuiFunction<Act<&TFormFile::RefreshBrowser, kRefreshBrowser>>},
    {kShowSelector, GuiFunction<Act<&TFormFile::ShowSelector, kShowSelector>>},
    {kSelectAbove, GuiFunction<Act<&TFormFile::SelectAbove, kSelectAbove>>},
    {kSelectBelow, GuiFunction<Act<&TFormFile::SelectBelow, kSelectBelow>>},
    {kSetSelectorFilter, GuiFunction<ActOnText<&TFormFile::SetSelectorFilter, kSetSelectorFilter>>},
    {kGetSelectorDirectory, GuiFunction<ReadText<&TFormFile::GetSelectorDirectory, kGetSelectorDirectory>>},
    {kSetSelectorDirectory, GuiFunction<SetDirectory<&TFormFile::SetSelectorDirectory, kSetSelectorDirectory>>},
    {kGetSelectorFile, GuiFunction<ReadText<&TFormFile::GetSelectorFile, kGetSelectorFile>>},
    {kSetSelectorFile, GuiFunction<ActOnText<&TFormFile::SetSelectorFile, kSetSelectorFile>>},
    {"SetFolderVisible", GuiFunction<SetFolderVisible>},
};

}  // namespace

void FillMeasFileRows(ModuleRows& rows) {
  rows.Fill(kRows);
}

}  // namespace tavik
