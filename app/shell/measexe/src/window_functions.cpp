// measexe: the view, readout and file windows by their ids. Ids 6 to 15
// address view forms, 16 to 25 readout forms and 26 the file form; any other
// id, an empty slot or a form of another kind is left alone.

#include <QWidget>

#include "filebrowser/unit_file.h"
#include "forms/unit_view.h"
#include "measexe_parts.h"
#include "readout/unit_readout.h"
#include "shell/module_conventions.h"

namespace tavik::measexe {
namespace {

// The window of an id when it holds a form of the kind the id calls for.
QWidget* WindowOf(PyObject* self, int id) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) {
    PyErr_Clear();
    return nullptr;
  }
  FormTable& forms = dataModule->Forms();
  if (id >= kFirstViewId && id <= kLastViewId) return forms.FormAs<TFormView>(id);
  if (id >= kFirstReadoutId && id <= kLastReadoutId) return forms.FormAs<TFormReadout>(id);
  if (id == kFileFormId) return dynamic_cast<TFormFile*>(forms.FileForm());
  return nullptr;
}

PyObject* SetForegroundWindow(PyObject* self, PyObject* args) {
  int id = 0;
  if (!PyArg_ParseTuple(args, "i:SetForegroundWindow", &id)) return nullptr;
  if (QWidget* window = WindowOf(self, id)) {
    window->raise();
    window->activateWindow();
  }
  Py_RETURN_NONE;
}

PyObject* SetWindowVisible(PyObject* self, PyObject* args) {
  int id = 0;
  int flag = 0;
  if (!PyArg_ParseTuple(args, "ii:SetWindowVisible", &id, &flag)) return nullptr;
  if (QWidget* window = WindowOf(self, id)) window->setVisible(Flag(flag));
  Py_RETURN_NONE;
}

PyObject* GetWindowVisible(PyObject* self, PyObject* args) {
  int id = 0;
  if (!PyArg_ParseTuple(args, "i:GetWindowVisible", &id)) return nullptr;
  QWidget* window = WindowOf(self, id);
  return PyLong_FromLong(window && window->isVisible() ? 1 : 0);
}

PyObject* SetWindowTopMost(PyObject* self, PyObject* args) {
  int id = 0;
  int flag = 0;
  if (!PyArg_ParseTuple(args, "ii:SetWindowTopMost", &id, &flag)) return nullptr;
  QWidget* window = WindowOf(self, id);
  if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == Flag(flag)) Py_RETURN_NONE;
  // Changing a window flag hides the window; it comes back where it was.
  const QRect place = window->geometry();
  const bool visible = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, Flag(flag));
  window->setGeometry(place);
  if (visible) window->show();
  Py_RETURN_NONE;
}

}  // namespace

void FillWindowRows(ModuleRows& rows) {
  rows.Fill("SetForegroundWindow", GuiFunction<SetForegroundWindow>);
  rows.Fill("SetWindowVisible", GuiFunction<SetWindowVisible>);
  rows.Fill("GetWindowVisible", GuiFunction<GetWindowVisible>);
  rows.Fill("SetWindowTopMost", GuiFunction<SetWindowTopMost>);
}

}  // namespace tavik::measexe
