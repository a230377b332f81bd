// measexe: the open and save dialogs. A filter description holding "(*."
// becomes the dialog's filter; any other text is a file name returned as it
// is, without a dialog.

#include <string>

#include "measexe_parts.h"
#include "shell/app_module.h"

namespace tavik::measexe {
namespace {

// "<extensions> files (<patterns>)|<patterns>" from the pattern list between
// the first "(" and the ")" after it; each extension is what follows the
// first "." of its pattern.
std::string DialogFilter(const std::string& description) {
  const size_t open = description.find('(');
  const size_t close = description.find(')', open);
  const std::string patterns =
      description.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  std::string extensions;
  bool first = true;
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    const std::string pattern = patterns.substr(start, end - start);
    const size_t dot = pattern.find('.');
    if (!first) extensions += ",";
    first = false;
    extensions += dot == std::string::npos ? std::string() : pattern.substr(dot + 1);
    start = end + 1;
  }
  return extensions + " files (" + patterns + ")|" + patterns;
}

PyObject* RunDialog(PyObject* self, PyObject* args, const char* format, FileDialogKind kind) {
  frame::Text unused;
  frame::Text filterOrName;
  frame::Text fileName;
  if (!PyArg_ParseTuple(args, format, frame::Text::Convert, &unused, frame::Text::Convert, &filterOrName,
                        frame::Text::Convert, &fileName))
    return nullptr;
  const std::string given = filterOrName.c_str();
  if (given.find("(*.") == std::string::npos) return Py_BuildValue("(iN)", 0, frame::TextResult(given.c_str()));
  MainWindowControls* controls = ControlsOf(self);
  if (!controls) return nullptr;
  const std::optional<std::string> chosen = controls->RunFileDialog(kind, DialogFilter(given), fileName.c_str());
  if (!chosen) return Py_BuildValue("(iN)", 1, frame::TextResult(given.c_str()));
  return Py_BuildValue("(iN)", 0, frame::TextResult(chosen->c_str()));
}

PyObject* OpenDialog(PyObject* self, PyObject* args) {
  return RunDialog(self, args, "O&O&|O&:OpenDialog", FileDialogKind::Open);
}

PyObject* SaveDialog(PyObject* self, PyObject* args) {
  return RunDialog(self, args, "O&O&|O&:SaveDialog", FileDialogKind::Save);
}

}  // namespace

void FillFileDialogRows(ModuleRows& rows) {
  rows.Fill("OpenDialog", GuiFunction<OpenDialog>);
  rows.Fill("SaveDialog", GuiFunction<SaveDialog>);
}

}  // namespace tavik::measexe
