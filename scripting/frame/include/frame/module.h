#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

namespace frame {

// A library an extension module fronts: its file name, whether a bare-name
// load follows when it is not in the module's own folder, and the names
// bound when the module is imported, all of which must be there.
struct FrontedLibrary {
  const char* file;
  bool retryBareName;
  const char* const* names;
  size_t nameCount;
};

// What one extension module is made of.
struct ModuleSpec {
  const char* name;
  const FrontedLibrary* libraries;
  size_t libraryCount;
};

// The per-module state Python keeps for a module made by the frame.
struct ModuleState;
inline constexpr Py_ssize_t kModuleStateSize = sizeof(void*);

// Runs at import: imports NumPy's C interface, loads and binds the fronted
// libraries in order and adds the module's "error" class (<name>.error).
// On any failure raises ImportError "can't initialize module <name>" (the
// reason as its cause), leaves no library loaded and gives -1.
int InitModule(PyObject* module, const ModuleSpec& spec);

// Releases the libraries the module holds; the module's m_free.
void FreeModule(void* module);

// The bound address of the index-th name of the library-th fronted library.
void* Entry(PyObject* module, size_t library, size_t index);

template <typename Function>
Function Bound(PyObject* module, size_t index, size_t library = 0) {
  return reinterpret_cast<Function>(Entry(module, library, index));
}

}  // namespace frame

// Defines the module's definition and its PyInit_<name>: multi-phase
// initialisation, so that every import binds afresh and the libraries are
// released with the module object.
#define TAVIK_FRAME_MODULE(modname, methodTable, moduleSpec)                                     \
  namespace {                                                                                    \
  int FrameExec_##modname(PyObject* module) { return frame::InitModule(module, moduleSpec); }    \
  PyModuleDef_Slot frameSlots_##modname[] = {                                                    \
      {Py_mod_exec, reinterpret_cast<void*>(&FrameExec_##modname)}, {0, nullptr}};               \
  PyModuleDef frameDef_##modname = {PyModuleDef_HEAD_INIT, #modname, "", frame::kModuleStateSize, \
                                    methodTable, frameSlots_##modname, nullptr, nullptr,        \
                                    frame::FreeModule};                                          \
  }                                                                                              \
  PyMODINIT_FUNC PyInit_##modname() { return PyModuleDef_Init(&frameDef_##modname); }
