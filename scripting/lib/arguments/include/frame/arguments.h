#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

namespace frame {

// A text argument as the libraries take it: a zero-terminated Latin-1 byte
// string. Accepts str (Latin-1) and bytes; no embedded zero byte.
class Text {
 public:
  Text() = default;
  ~Text() { Py_XDECREF(bytes_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  const char* c_str() const { return bytes_ ? PyBytes_AS_STRING(bytes_) : ""; }

  // Converter for "O&" into a Text.
  static int Convert(PyObject* object, void* text);

 private:
  PyObject* bytes_ = nullptr;
};

// A converter for the "O&" argument format.
using Converter = int (*)(PyObject*, void*);

// Converter for "O&" into a uint16_t: an integer from 0 to 65535.
int ConvertWord(PyObject* object, void* word);

// Converter for "O&" into a uint32_t: an integer from -2^31 to 2^32 - 1,
// negative values standing for their 32-bit pattern.
int ConvertDword(PyObject* object, void* dword);

// A text result: the bytes up to the first zero byte, as str (Latin-1).
PyObject* TextResult(const char* text);

}  // namespace frame
