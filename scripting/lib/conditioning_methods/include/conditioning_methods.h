#pragma once

// The Python methods of the signal-conditioning framework, shared by the
// calculation modules. Each returns the framework's integer result (−1 is a
// result, not an exception); argument errors raise ValueError. The module
// linking them links its own copy of the framework, whose state they use.
#include <Python.h>

namespace conditioning_methods {

// (rate: double): the sampling interval 1/rate; -1 for a rate not above 0.
PyObject* SetSamplingRate(PyObject* self, PyObject* args);
// (rate: double)
PyObject* SetSymbolRate(PyObject* self, PyObject* args);
// (amp: double_array, phs: double_array)
PyObject* SetFlatnessTable(PyObject* self, PyObject* args);
// (name: string, parameter: double)
PyObject* SetMeasurementFilter(PyObject* self, PyObject* args);
// (isrc, qsrc, idst, qdst: double_array): correction and filter, one phase.
PyObject* OverlapProcess(PyObject* self, PyObject* args);

}  // namespace conditioning_methods

// The five methods' rows X(name, doc, handler) for a module's method list.
#define CONDITIONING_METHODS(X)                                                                          \
  X("fspSetSamplingRate", "(double)", conditioning_methods::SetSamplingRate)                              \
  X("fspSetSymbolRate", "(double)", conditioning_methods::SetSymbolRate)                                  \
  X("fspSetFlatnessTable", "(amp: double_array, phs: double_array)", conditioning_methods::SetFlatnessTable) \
  X("fspSetMeasurementFilter", "(string, double)", conditioning_methods::SetMeasurementFilter)            \
  X("fspOverlapProcess", "(isrc: double_array, qsrc: double_array, idst: double_array, qdst: double_array)", \
    conditioning_methods::OverlapProcess)
