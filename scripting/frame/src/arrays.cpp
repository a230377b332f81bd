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

// What is wrong with an array argument, in the order the checks run.
enum class Fault { None, Shape, Stride, Alignment, ReadOnly };

// The first fault of an array argument; with none, view holds the array.
Fault FindFault(PyObject* object, ElementType type, Access access, ArrayView& view) {
  if (!PyArray_Check(object)) return Fault::Shape;
  auto* array = reinterpret_cast<PyArrayObject*>(object);
  if (PyArray_NDIM(array) != 1 || PyArray_TYPE(array) != TypeNumber(type) || !PyArray_ISNOTSWAPPED(array)) {
    return Fault::Shape;
  }
  // The stride decides, not NumPy's contiguity flag; an empty array (whose
  // stride NumPy leaves at 0) has no element to step over.
  if (PyArray_DIM(array, 0) > 0 && PyArray_STRIDE(array, 0) != ElementSize(type)) return Fault::Stride;
  if (!PyArray_ISALIGNED(array)) return Fault::Alignment;
  if (access == Access::Write && !PyArray_ISWRITEABLE(array)) return Fault::ReadOnly;
  view.data = PyArray_DATA(array);
  view.length = PyArray_DIM(array, 0);
  return Fault::None;
}

}  // namespace

int ImportArrayInterface() {
  import_array1(-1);
  return 0;
}

PyTypeObject* ArrayType() { return &PyArray_Type; }

PyObject* NewArray(ElementType type, Py_ssize_t n, ArrayView& view) {
  npy_intp dims[1] = {n};
  PyObject* array = n < 0 ? nullptr : PyArray_ZEROS(1, dims, TypeNumber(type), 0);
  if (array == nullptr) {
    PyErr_Clear();
    PyErr_SetString(PyExc_ValueError, "can't allocate buffer");
    return nullptr;
  }
  view.data = PyArray_DATA(reinterpret_cast<PyArrayObject*>(array));
  view.length = n;
  return array;
}

bool CheckArray(PyObject* object, ElementType type, Access access, const char* label, ArrayView& view) {
  switch (FindFault(object, type, access, view)) {
    case Fault::None: return true;
    case Fault::Shape:
      PyErr_Format(PyExc_ValueError, "%s must be one-dimensional and of type %s", label, TypeName(type));
      return false;
    case Fault::Stride: return Refuse(label, "contiguous");
    case Fault::Alignment: return Refuse(label, "aligned");
    case Fault::ReadOnly: return Refuse(label, "writeable");
  }
  return false;
}

bool CheckArrayAs(PyObject* object, ElementType type, Access access, const char* message, ArrayView& view) {
  return CheckArrayWith(object, type, access, {message, message, message, message}, view);
}

bool CheckArrayWith(PyObject* object, ElementType type, Access access, const ArrayMessages& messages,
                    ArrayView& view) {
  const char* message = nullptr;
  switch (FindFault(object, type, access, view)) {
    case Fault::None: return true;
    case Fault::Shape: message = messages.shape; break;
    case Fault::Stride: message = messages.stride; break;
    case Fault::Alignment: message = messages.alignment; break;
    case Fault::ReadOnly: message = messages.readOnly; break;
  }
  PyErr_SetString(PyExc_ValueError, message);
  return false;
}

bool ElementTypeOf(PyObject* object, ElementType& type) {
  if (!PyArray_Check(object)) return false;
  auto* array = reinterpret_cast<PyArrayObject*>(object);
  if (!PyArray_ISNOTSWAPPED(array)) return false;
  for (ElementType candidate : {ElementType::Long, ElementType::Double}) {
    if (PyArray_TYPE(array) == TypeNumber(candidate)) {
      type = candidate;
      return true;
    }
  }
  return false;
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
