#pragma once

// Create and Destroy of the view and readout modules, and the functions of
// theirs that act on the form itself: the data module owns the forms the
// scripts create. A new form takes the slot of its id (a form
// kept there before stays alive, no longer addressed); Destroy empties the
// slot at once and the form goes once the current event has been handled.

#include <memory>
#include <string>

#include "shell/module_conventions.h"

namespace tavik {

// SetBounds of the modules: a width or height below 1 hides the form;
// otherwise it is placed relative to the main window and shown.
template <typename Kind>
void PlaceForm(Kind& form, int left, int top, int width, int height) {
  if (width < 1 || height < 1) {
    form.hide();
    return;
  }
  form.SetRelativeBounds(left, top, width, height);
  form.show();
}

// Stores the new form in the slot of the id with its Tag set to the id;
// when width and height are both positive it is placed relative to the main
// window and shown. Refused for an id outside 6 to 25 (the form is dropped).
// Kind is a floating form with SetTag.
template <typename Kind>
PyObject* AdoptCreatedForm(PyObject* self, std::unique_ptr<Kind> form, int id, int left, int top, int width,
                           int height, const char* function) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  if (!IsFormSlotId(id)) return Refuse(function, "object id " + std::to_string(id) + " is no form slot");
  Kind& created = *form;
  created.SetTag(id);
  dataModule->Forms().Adopt(id, std::move(form));
  if (width > 0 && height > 0) PlaceForm(created, left, top, width, height);
  Py_RETURN_NONE;
}

// Empties the slot of the id when it holds a form of the kind; refused for
// an id outside 6 to 25, an empty slot or another kind.
template <typename Kind>
PyObject* DestroyForm(PyObject* self, int id, const char* function) {
  if (!IsFormSlotId(id)) return Refuse(function, "object id " + std::to_string(id) + " is no form slot");
  if (!FormOfKind<Kind>(self, id, function)) return nullptr;
  DataModuleOf(self)->Forms().Release(id);
  Py_RETURN_NONE;
}

// The module function Create(id, left, top, width, height): a new form of
// the kind, made with the shell and the main window's palette, adopted as
// AdoptCreatedForm says.
template <typename Kind>
PyObject* CreateForm(PyObject* self, PyObject* args) {
  int id = 0, left = 0, top = 0, width = 0, height = 0;
  if (!PyArg_ParseTuple(args, "iiiii:Create", &id, &left, &top, &width, &height)) return nullptr;
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  auto form = std::make_unique<Kind>(dataModule->Shell(), dataModule->Shell().AppPalette());
  return AdoptCreatedForm(self, std::move(form), id, left, top, width, height, "Create");
}

// The module function Destroy(id): releases the slot's form whatever its kind.
inline PyObject* DestroyAnyForm(PyObject* self, PyObject* args) {
  int id = 0;
  if (!PyArg_ParseTuple(args, "i:Destroy", &id)) return nullptr;
  return DestroyForm<FloatingForm>(self, id, "Destroy");
}

// The module function SetBounds(id, left, top, width, height) on the form
// FormOfId finds (null, with the refusal raised, when there is none).
template <typename Kind, Kind* (*FormOfId)(PyObject* self, int id, const char* function)>
PyObject* SetFormBounds(PyObject* self, PyObject* args) {
  int id = 0, left = 0, top = 0, width = 0, height = 0;
  if (!PyArg_ParseTuple(args, "iiiii:SetBounds", &id, &left, &top, &width, &height)) return nullptr;
  Kind* form = FormOfId(self, id, "SetBounds");
  if (!form) return nullptr;
  PlaceForm(*form, left, top, width, height);
  Py_RETURN_NONE;
}

// The module function SetBorderVisible(id, flag) on the form FormOfId finds.
template <typename Kind, Kind* (*FormOfId)(PyObject* self, int id, const char* function)>
PyObject* SetFormBorderVisible(PyObject* self, PyObject* args) {
  int id = 0, flag = 0;
  if (!PyArg_ParseTuple(args, "ii:SetBorderVisible", &id, &flag)) return nullptr;
  Kind* form = FormOfId(self, id, "SetBorderVisible");
  if (!form) return nullptr;
  form->SetBorderVisible(flag != 0);
  Py_RETURN_NONE;
}

// The module function Bind(id, object expression) on the form FormOfId
// finds; the binding's result is not returned.
template <typename Kind, Kind* (*FormOfId)(PyObject* self, int id, const char* function)>
PyObject* BindForm(PyObject* self, PyObject* args) {
  int id = 0;
  frame::Text expression;
  if (!PyArg_ParseTuple(args, "iO&:Bind", &id, frame::Text::Convert, &expression)) return nullptr;
  Kind* form = FormOfId(self, id, "Bind");
  if (!form) return nullptr;
  form->Bind(expression.c_str());
  Py_RETURN_NONE;
}

}  // namespace tavik
