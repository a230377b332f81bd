#include "library_guard.h"

#include <new>

namespace frame {
namespace {

constexpr const char* kRegistryKey = "tavik.frame.library_guards";

// The interpreter's table of guards: handle (as an integer) -> capsule.
PyObject* Registry() {
  PyObject* shared = PyInterpreterState_GetDict(PyInterpreterState_Get());
  if (!shared) return nullptr;
  PyObject* registry = PyDict_GetItemString(shared, kRegistryKey);
  if (registry) return registry;
  registry = PyDict_New();
  if (!registry) return nullptr;
  const int stored = PyDict_SetItemString(shared, kRegistryKey, registry);
  Py_DECREF(registry);  // the interpreter's table keeps it
  return stored == 0 ? registry : nullptr;
}

}  // namespace

LibraryGuard* AcquireLibraryGuard(void* handle) {
  PyObject* registry = Registry();
  if (!registry) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "no interpreter table for library locks");
    return nullptr;
  }
  PyObject* key = PyLong_FromVoidPtr(handle);
  if (!key) return nullptr;
  LibraryGuard* guard = nullptr;
  if (PyObject* known = PyDict_GetItemWithError(registry, key)) {
    guard = static_cast<LibraryGuard*>(PyCapsule_GetPointer(known, nullptr));
  } else if (!PyErr_Occurred()) {
    guard = new (std::nothrow) LibraryGuard();
    PyObject* capsule = guard ? PyCapsule_New(guard, nullptr, nullptr) : nullptr;
    if (!capsule || PyDict_SetItem(registry, key, capsule) < 0) {
      Py_XDECREF(capsule);
      delete guard;
      guard = nullptr;
      if (!PyErr_Occurred()) PyErr_NoMemory();
    } else {
      Py_DECREF(capsule);
    }
  }
  Py_DECREF(key);
  if (guard) ++guard->users;
  return guard;
}

void ReleaseLibraryGuard(void* handle, LibraryGuard* guard) {
  if (!guard || --guard->users > 0) return;
  // The last user: the library is unloaded after this, and a library loaded
  // later at the same handle starts with a guard of its own. Without the
  // table (the interpreter finalising) the guard is left as it is.
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  if (PyObject* registry = Registry()) {
    if (PyObject* key = PyLong_FromVoidPtr(handle)) {
      if (PyDict_DelItem(registry, key) == 0) delete guard;
      Py_DECREF(key);
    }
  }
  PyErr_Clear();
  PyErr_Restore(type, value, traceback);
}

}  // namespace frame
