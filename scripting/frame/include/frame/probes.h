#pragma once

// The floating-point probes that the common-function and math modules front:
// a library's integer and float division, each called under the fault guard
// (a fault is the module's RuntimeError).
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

namespace frame {

// Arguments (vConst, vIn) by the "ii" format given; the quotient as an int.
PyObject* IntegerDivisionProbe(PyObject* module, PyObject* args, const char* format,
                               int32_t (*probe)(int32_t, int32_t));
// Arguments (vConst, vIn) by the "dd" format given; vOut as a float.
PyObject* FloatDivisionProbe(PyObject* module, PyObject* args, const char* format,
                             void (*probe)(double, double, double*));

}  // namespace frame
