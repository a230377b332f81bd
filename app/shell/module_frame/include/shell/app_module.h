#pragma once

// The frame of the application's own modules. A module is registered once,
// on the GUI thread, and reaches its data module and the forms through its
// own module object, never through a global. Every function body runs on
// the GUI thread: called from a script worker, the body is handed to the GUI
// thread (the worker gives up the interpreter meanwhile) and its result or
// error comes back; when the GUI thread cannot take it (busy past the wait
// limit, or shutting down) the module's error is raised with the reason.

#include <string>
#include <utility>
#include <vector>

#include "frame/arguments.h"
#include "pyengine/ref.h"
#include "scripting/data_module_python.h"

namespace tavik {

struct AppModuleSpec {
  std::string name;
  // Documentation strings are string literals (mostly the functions' own names).
  std::vector<PyMethodDef> functions;
  std::vector<std::pair<std::string, long>> constants;  // added in this order
};

// Adds the module for the scripts: its functions, its constants, its error
// class "<name>.error" under "error" and the data module it serves. On the
// GUI thread with the interpreter held; throws pyengine::EngineError when the
// module cannot be made.
void RegisterAppModule(TDataModulePython& dataModule, AppModuleSpec spec);

// The data module a registered module serves; null with the interpreter's
// error set when self is not such a module.
TDataModulePython* DataModuleOf(PyObject* self);

// The module's error class (borrowed); null with the interpreter's error set
// when self is not a registered module.
PyObject* ModuleErrorOf(PyObject* self);

// The form in the slot of an object id when it is of that kind; null when
// the slot is empty, holds another kind, or the id is no slot.
template <typename Kind>
Kind* FormOf(PyObject* self, int objectId) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) {
    PyErr_Clear();
    return nullptr;
  }
  return dataModule->Forms().FormAs<Kind>(objectId);
}

// The body of a module function: the interpreter's variable-argument form.
using FunctionBody = PyObject* (*)(PyObject* self, PyObject* args);

// Runs the body on the GUI thread under the floating-point guard (the
// caller's control word is saved, the application's loaded, the caller's
// restored after). A C++ exception of the body becomes the module's error
// with its text.
PyObject* CallOnGuiThread(PyObject* self, PyObject* args, FunctionBody body);

// The function to put in a method table for a body.
template <FunctionBody Body>
PyObject* GuiFunction(PyObject* self, PyObject* args) {
  return CallOnGuiThread(self, args, Body);
}

}  // namespace tavik
