#include "pyengine/variant_conversion.h"

#include <climits>
#include <string>

#include "pyengine/errors.h"
#include "pyengine/text.h"

namespace pyengine {
namespace {

[[noreturn]] void Refuse(const std::string& why) {
  PyErr_Clear();
  throw ConversionError(why);
}

std::string TypeName(PyObject* object) { return Py_TYPE(object)->tp_name; }

Variant IntegerToVariant(PyObject* integer) {
  int overflow = 0;
  long value = PyLong_AsLongAndOverflow(integer, &overflow);
  if (value == -1 && PyErr_Occurred()) Refuse(FetchErrorText());
  if (overflow != 0 || value < INT32_MIN || value > INT32_MAX) {
    Refuse("Integer out of the 32-bit range");
  }
  return Variant(int32_t(value));
}

// numpy.ndarray when NumPy is loaded; NumPy is never imported for this.
bool IsNumpyArray(PyObject* object) {
  Ref name = Ref::Steal(PyUnicode_FromString("numpy"));
  Ref numpy = name ? Ref::Steal(PyImport_GetModule(name.Get())) : Ref();
  Ref type = numpy ? Ref::Steal(PyObject_GetAttrString(numpy.Get(), "ndarray")) : Ref();
  int isArray = type ? PyObject_IsInstance(object, type.Get()) : 0;
  PyErr_Clear();
  return isArray == 1;
}

Variant ToVariantAt(PyObject* object, int depth);

Variant SequenceToVariant(PyObject* sequence, int depth) {
  if (depth >= kMaxVariantDepth) Refuse("Nested sequence too deep to convert");
  Ref items = Ref::Steal(PySequence_Fast(sequence, "not a sequence"));
  if (!items) Refuse(FetchErrorText());
  Py_ssize_t count = PySequence_Fast_GET_SIZE(items.Get());
  Variant::Array result;
  result.reserve(size_t(count));
  for (Py_ssize_t i = 0; i < count; ++i) {
    result.push_back(ToVariantAt(PySequence_Fast_GET_ITEM(items.Get(), i), depth + 1));
  }
  return Variant(std::move(result));
}

Variant ToVariantAt(PyObject* object, int depth) {
  if (object == Py_None) return Variant(int32_t(0));
  if (PyLong_Check(object)) return IntegerToVariant(object);
  if (PyFloat_Check(object)) return Variant(PyFloat_AS_DOUBLE(object));
  if (std::optional<std::string> text = StrToLatin1(object)) return Variant(std::move(*text));
  if (PyTuple_Check(object) || PyList_Check(object)) return SequenceToVariant(object, depth);
  if (IsNumpyArray(object)) {
    Ref rank = Ref::Steal(PyObject_GetAttrString(object, "ndim"));
    if (!rank) Refuse(FetchErrorText());
    if (PyLong_AsLong(rank.Get()) != 1) Refuse("Only 1-D arrays convert to an array");
    return SequenceToVariant(object, depth);
  }
  if (PyIndex_Check(object)) {
    Ref integer = Ref::Steal(PyNumber_Index(object));
    if (!integer) Refuse(FetchErrorText());
    return IntegerToVariant(integer.Get());
  }
  PyNumberMethods* number = Py_TYPE(object)->tp_as_number;
  if (number && number->nb_float) {
    double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred()) Refuse(FetchErrorText());
    return Variant(value);
  }
  Refuse("Could not convert " + TypeName(object) + " to a value");
}

}  // namespace

Variant ToVariant(PyObject* object) {
  if (!object) Refuse("No object to convert");
  return ToVariantAt(object, 0);
}

Ref FromVariant(const Variant& value) {
  if (value.IsInteger()) return Ref::Steal(PyLong_FromLong(value.AsInteger()));
  if (value.IsDouble()) return Ref::Steal(PyFloat_FromDouble(value.AsDouble()));
  if (value.IsString()) return Latin1ToStr(value.AsString());
  const Variant::Array& items = value.AsArray();
  Ref tuple = Ref::Steal(PyTuple_New(Py_ssize_t(items.size())));
  if (!tuple) ThrowPythonError();
  for (size_t i = 0; i < items.size(); ++i) {
    Ref item = FromVariant(items[i]);
    if (!item) ThrowPythonError();
    PyTuple_SET_ITEM(tuple.Get(), Py_ssize_t(i), item.Get());
    Py_INCREF(item.Get());  // the tuple keeps its own reference
  }
  return tuple;
}

Ref MakeArgs(const std::vector<Variant>& arguments) { return FromVariant(Variant(arguments)); }

}  // namespace pyengine
