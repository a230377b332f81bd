#include "frame/arguments.h"

#include <cstring>

namespace frame {

int Text::Convert(PyObject* object, void* text) {
  auto* target = static_cast<Text*>(text);
  PyObject* bytes = nullptr;
  if (PyUnicode_Check(object)) {
    bytes = PyUnicode_AsLatin1String(object);
    if (!bytes) return 0;
  } else if (PyBytes_Check(object)) {
    bytes = Py_NewRef(object);
  } else {
    PyErr_Format(PyExc_TypeError, "a text argument must be str or bytes, not %.200s", Py_TYPE(object)->tp_name);
    return 0;
  }
  if (std::strlen(PyBytes_AS_STRING(bytes)) != size_t(PyBytes_GET_SIZE(bytes))) {
    Py_DECREF(bytes);
    PyErr_SetString(PyExc_ValueError, "embedded null character");
    return 0;
  }
  Py_XSETREF(target->bytes_, bytes);
  return 1;
}

namespace {

// The integer value of an int argument within [low, high]; false with
// TypeError or OverflowError set.
bool IntegerIn(PyObject* object, long long low, long long high, const char* range, long long& value) {
  if (!PyLong_Check(object)) {
    PyErr_Format(PyExc_TypeError, "an integer is required, not %.200s", Py_TYPE(object)->tp_name);
    return false;
  }
  int overflow = 0;
  value = PyLong_AsLongLongAndOverflow(object, &overflow);
  if (value == -1 && PyErr_Occurred()) return false;
  if (overflow != 0 || value < low || value > high) {
    PyErr_Format(PyExc_OverflowError, "%s", range);
    return false;
  }
  return true;
}

}  // namespace

int ConvertWord(PyObject* object, void* word) {
  long long value = 0;
  if (!IntegerIn(object, 0, 0xFFFF, "16-bit word argument must be 0 to 65535", value)) return 0;
  *static_cast<uint16_t*>(word) = static_cast<uint16_t>(value);
  return 1;
}

int ConvertDword(PyObject* object, void* dword) {
  long long value = 0;
  if (!IntegerIn(object, INT32_MIN, UINT32_MAX, "32-bit word argument must be -2147483648 to 4294967295", value)) {
    return 0;
  }
  *static_cast<uint32_t*>(dword) = static_cast<uint32_t>(value);
  return 1;
}

PyObject* TextResult(const char* text) { return PyUnicode_DecodeLatin1(text, Py_ssize_t(std::strlen(text)), nullptr); }

}  // namespace frame
