#include "pyengine/text.h"

#include "pyengine/errors.h"

namespace pyengine {

Ref Latin1ToStr(const std::string& text) {
  return Ref::Steal(PyUnicode_DecodeLatin1(text.data(), Py_ssize_t(text.size()), nullptr));
}

std::optional<std::string> StrToLatin1(PyObject* object) {
  if (PyBytes_Check(object)) {
    return std::string(PyBytes_AS_STRING(object), size_t(PyBytes_GET_SIZE(object)));
  }
  if (!PyUnicode_Check(object)) return std::nullopt;
  Ref encoded = Ref::Steal(PyUnicode_AsEncodedString(object, "latin-1", "replace"));
  if (!encoded) {
    PyErr_Clear();
    return std::nullopt;
  }
  return std::string(PyBytes_AS_STRING(encoded.Get()), size_t(PyBytes_GET_SIZE(encoded.Get())));
}

std::string ObjectText(PyObject* object) {
  Ref text = Ref::Steal(PyObject_Str(object));
  if (!text) ThrowPythonError();
  return StrToLatin1(text.Get()).value_or("");
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x80) {
      result.push_back(char(c));
    } else {
      result.push_back(char(0xC0 | (c >> 6)));
      result.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return result;
}

}  // namespace pyengine
