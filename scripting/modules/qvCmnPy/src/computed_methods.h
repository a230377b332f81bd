#pragma once

// The qvCmnPy methods that need no qvCmn: 64-bit sums over word pairs, a
// running index into an array, and the free space of a drive path.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace qvcmnpy {

PyObject* AddInt64(PyObject* module, PyObject* args);
PyObject* SetIncrementalValue(PyObject* module, PyObject* args);
PyObject* GetDiskFreeSpaceEx(PyObject* module, PyObject* args);

}  // namespace qvcmnpy
