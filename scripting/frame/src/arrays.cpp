// The only part of the frame that speaks NumPy's C interface.
#include "frame/arrays.h"

#include <numpy/arrayobject.h>

#include <string>

namespace frame {
namespace {

int TypeNumber(ElementType type) { return type == ElementType::Long ? NPY_INT32 : NPY_FLOAT64; }
const char* TypeName(ElementType type) { return type == ElementType::Long ? "LONG" : "DOUBLE"; }
npy_intp ElementSize(ElementType type) { return type == ElementType::Long ? 4 : 8; }

bool Refuse(const char* label, const char* what) {
  PyErr_Format(PyExc_ValueError, "%s must be %s", label, what);
  return false;
}

}  // namespace

int ImportArrayInterface() {
  import_array1(-1);
  return 0;
}

PyTypeObject* ArrayType() { return &PyArray_Type; }

bool CheckArray(PyObject* object, ElementType type, Access access, const char* label, ArrayView& view) {
  if (!PyArray_Check(object)) {
    PyErr_Format(PyExc_ValueError, "%s must be one-dimensional and of type %s", label, TypeName(type));
    return false;
  }
  auto* array = reinterpret_cast<PyArrayObject*>(object);
  if (PyArray_NDIM(array) != 1 || PyArray_TYPE(array) != TypeNumber(type) || !PyArray_ISNOTSWAPPED(array)) {
    PyErr_Format(PyExc_ValueError, "%s must be one-dimensional and of type %s", label, TypeName(type));
    return false;
  }
  // The stride decides, not NumPy's contiguity flag; an empty array (whose
  // stride NumPy leaves at 0) has no element to step over.
  if (PyArray_DIM(array, 0) > 0 && PyArray_STRIDE(array, 0) != ElementSize(type)) return Refuse(label, "contiguous");
  if (!PyArray_ISALIGNED(array)) return Refuse(label, "aligned");
  if (access == Access::Write && !PyArray_ISWRITEABLE(array)) return Refuse(label, "writeable");
  view.data = PyArray_DATA(array);
  view.length = PyArray_DIM(array, 0);
  return true;
}

bool RequireLength(bool ok, const char* message) {
  if (!ok) PyErr_SetString(PyExc_ValueError, message);
  return ok;
}

bool ConvertedArray::Convert(PyObject* object, ElementType type, Access access) {
  int flags = NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_ALIGNED | NPY_ARRAY_NOTSWAPPED;
  if (access == Access::Write) flags |= NPY_ARRAY_WRITEABLE;
  PyObject* array = PyArray_FromAny(object, PyArray_DescrFromType(TypeNumber(type)), 1, 1, flags, nullptr);
  if (!array) return false;
  Py_XSETREF(array_, array);
  return true;
}

void* ConvertedArray::data() const {
  return array_ ? PyArray_DATA(reinterpret_cast<PyArrayObject*>(array_)) : nullptr;
}

Py_ssize_t ConvertedArray::length() const {
  return array_ ? PyArray_DIM(reinterpret_cast<PyArrayObject*>(array_), 0) : 0;
}

}  // namespace frame
