#include "shell/app_module.h"

#include <exception>

#include "pyengine/errors.h"
#include "tavik/fpu_control.h"

namespace tavik {
namespace {

constexpr const char* kDataModuleAttribute = "_data_module";
constexpr const char* kDataModuleCapsule = "tavik.TDataModulePython";

// The body on this thread, guarded; C++ failures become the module's error.
PyObject* RunBody(PyObject* self, PyObject* args, FunctionBody body) {
  FpuGuard guard;
  try {
    return body(self, args);
  } catch (const std::exception& error) {
    if (PyObject* moduleError = ModuleErrorOf(self)) PyErr_SetString(moduleError, error.what());
    return nullptr;
  } catch (...) {
    // Nothing of C++ may leave into the interpreter.
    if (PyObject* moduleError = ModuleErrorOf(self)) PyErr_SetString(moduleError, "the function failed");
    return nullptr;
  }
}

// A pending Python error carried from the thread that raised it to another.
struct CarriedError {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  void Take() { PyErr_Fetch(&type, &value, &traceback); }
  void Raise() { PyErr_Restore(type, value, traceback); }
};

}  // namespace

void RegisterAppModule(TDataModulePython& dataModule, AppModuleSpec spec) {
  const std::string name = spec.name;
  pyengine::Engine& engine = dataModule.Engine();
  engine.AddModule({name, std::move(spec.functions), std::move(spec.constants)});
  pyengine::Ref module = pyengine::Ref::Steal(PyImport_ImportModule(name.c_str()));
  if (!module) throw pyengine::EngineError("Module " + name + " cannot be found: " + pyengine::FetchErrorText());
  const std::string errorName = name + ".error";
  pyengine::Ref error = pyengine::Ref::Steal(PyErr_NewException(errorName.c_str(), nullptr, nullptr));
  pyengine::Ref capsule = pyengine::Ref::Steal(PyCapsule_New(&dataModule, kDataModuleCapsule, nullptr));
  if (!error || !capsule || PyObject_SetAttrString(module.Get(), "error", error.Get()) != 0 ||
      PyObject_SetAttrString(module.Get(), kDataModuleAttribute, capsule.Get()) != 0) {
    throw pyengine::EngineError("Module " + name + " cannot be completed: " + pyengine::FetchErrorText());
  }
}

TDataModulePython* DataModuleOf(PyObject* self) {
  pyengine::Ref capsule = pyengine::Ref::Steal(PyObject_GetAttrString(self, kDataModuleAttribute));
  if (!capsule) return nullptr;
  auto* dataModule = static_cast<TDataModulePython*>(PyCapsule_GetPointer(capsule.Get(), kDataModuleCapsule));
  if (dataModule && dataModule != TDataModulePython::Current()) {
    // A module kept by a script past the data module it was made for.
    PyErr_SetString(PyExc_RuntimeError, "the application's data module of this module is gone");
    return nullptr;
  }
  return dataModule;
}

PyObject* ModuleErrorOf(PyObject* self) {
  pyengine::Ref error = pyengine::Ref::Steal(PyObject_GetAttrString(self, "error"));
  // The module keeps its error class for as long as it lives.
  return error.Get();
}

PyObject* CallOnGuiThread(PyObject* self, PyObject* args, FunctionBody body) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  if (dataModule->Gui().OnGuiThread()) return RunBody(self, args, body);

  PyObject* result = nullptr;
  CarriedError raised;
  GuiWork outcome = GuiWork::Done;
  try {
    outcome = dataModule->Gui().Run([&] {
      PythonLock lock(*dataModule);
      result = RunBody(self, args, body);
      if (!result) raised.Take();
    });
  } catch (const std::exception& error) {
    // The handing over itself failed; the body did not run.
    if (PyObject* moduleError = ModuleErrorOf(self)) PyErr_SetString(moduleError, error.what());
    return nullptr;
  }
  if (outcome != GuiWork::Done) {
    if (PyObject* moduleError = ModuleErrorOf(self))
      PyErr_SetString(moduleError, GuiThreadUnavailable(outcome).what());
    return nullptr;
  }
  if (!result) raised.Raise();
  return result;
}

}  // namespace tavik
