#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <numpy/arrayobject.h>

namespace {

// Returns the checked 1-D array of the given type, or null with ValueError set.
PyArrayObject* checkedArray(PyObject* object, int type, const char* what) {
  if (!PyArray_Check(object)) {
    PyErr_Format(PyExc_ValueError, "%s must be an array", what);
    return nullptr;
  }
  auto* array = reinterpret_cast<PyArrayObject*>(object);
  if (PyArray_TYPE(array) != type || PyArray_NDIM(array) != 1 || !PyArray_ISCARRAY_RO(array)) {
    PyErr_Format(PyExc_ValueError, "%s must be a contiguous 1-D array of the right type", what);
    return nullptr;
  }
  return array;
}

// weightedSum(counts int32[n], weights float64[n]) -> sum(counts * weights)
PyObject* weightedSum(PyObject*, PyObject* args) {
  PyObject* countsObject = nullptr;
  PyObject* weightsObject = nullptr;
  if (!PyArg_ParseTuple(args, "OO:weightedSum", &countsObject, &weightsObject)) return nullptr;
  PyArrayObject* counts = checkedArray(countsObject, NPY_INT32, "counts");
  if (!counts) return nullptr;
  PyArrayObject* weights = checkedArray(weightsObject, NPY_FLOAT64, "weights");
  if (!weights) return nullptr;
  npy_intp n = PyArray_DIM(counts, 0);
  if (PyArray_DIM(weights, 0) != n) {
    PyErr_SetString(PyExc_ValueError, "arrays differ in length");
    return nullptr;
  }
  const auto* c = static_cast<const npy_int32*>(PyArray_DATA(counts));
  const auto* w = static_cast<const double*>(PyArray_DATA(weights));
  double sum = 0.0;
  for (npy_intp i = 0; i < n; ++i) sum += c[i] * w[i];
  return PyFloat_FromDouble(sum);
}

PyMethodDef methods[] = {
    {"weightedSum", weightedSum, METH_VARARGS, "weightedSum(counts, weights) -> float"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, "smokePy", nullptr, -1, methods,
                         nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_smokePy() {
  import_array();
  return PyModule_Create(&moduleDef);
}
