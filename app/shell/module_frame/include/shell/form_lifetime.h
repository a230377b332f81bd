#pragma once

// Create and Destroy of the view and readout modules: the data module owns
// the forms the scripts create. A new form takes the slot of its id (a form
// kept there before stays alive, no longer addressed); Destroy empties the
// slot at once and the form goes once the current event has been handled.

#include <memory>
#include <string>

#include "shell/module_conventions.h"

namespace tavik {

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
  if (width > 0 && height > 0) {
    created.SetRelativeBounds(left, top, width, height);
    created.show();
  }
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

}  // namespace tavik
