#include "frame/probes.h"

#include "frame/library_call.h"
#include "frame/module.h"

namespace frame {

PyObject* IntegerDivisionProbe(PyObject* module, PyObject* args, const char* format,
                               int32_t (*probe)(int32_t, int32_t)) {
  int vConst, vIn;
  if (!PyArg_ParseTuple(args, format, &vConst, &vIn)) return nullptr;
  int32_t result = 0;
  if (!GuardedCall([&] { result = probe(vConst, vIn); })) return RuntimeFault(module);
  return PyLong_FromLong(result);
}

PyObject* FloatDivisionProbe(PyObject* module, PyObject* args, const char* format,
                             void (*probe)(double, double, double*)) {
  double vConst, vIn;
  if (!PyArg_ParseTuple(args, format, &vConst, &vIn)) return nullptr;
  double vOut = 0.0;
  if (!GuardedCall([&] { probe(vConst, vIn, &vOut); })) return RuntimeFault(module);
  return PyFloat_FromDouble(vOut);
}

}  // namespace frame
