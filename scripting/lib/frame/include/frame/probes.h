#pragma once

// The floating-point probes that the common-function and math modules front:
// a library's integer and float division, each a fronted call (a fault is the
// module's RuntimeError).
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "frame/fronted_call.h"

namespace frame {

// Arguments (vConst, vIn) by the "ii" format given; the quotient as an int.
template <auto Index>
PyObject* IntegerDivisionProbe(PyObject* module, PyObject* args, const char* format) {
  int32_t vConst, vIn;
  if (!PyArg_ParseTuple(args, format, &vConst, &vIn)) return nullptr;
  const auto quotient = CallFronted<Index>(module, vConst, vIn);
  return quotient ? PyLong_FromLong(*quotient) : nullptr;
}

// Arguments (vConst, vIn) by the "dd" format given; vOut as a float.
template <auto Index>
PyObject* FloatDivisionProbe(PyObject* module, PyObject* args, const char* format) {
  double vConst, vIn;
  if (!PyArg_ParseTuple(args, format, &vConst, &vIn)) return nullptr;
  double vOut = 0.0;
  if (!CallFronted<Index>(module, vConst, vIn, &vOut)) return nullptr;
  return PyFloat_FromDouble(vOut);
}

}  // namespace frame
