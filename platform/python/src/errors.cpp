#include "pyengine/errors.h"

#include "pyengine/ref.h"
#include "pyengine/text.h"

namespace pyengine {
namespace {

std::string TypeName(PyObject* type) {
  Ref name = Ref::Steal(PyObject_GetAttrString(type, "__name__"));
  std::optional<std::string> text = name ? StrToLatin1(name.Get()) : std::nullopt;
  PyErr_Clear();
  return text ? *text : "Exception";
}

std::string ValueText(PyObject* value) {
  if (!value) return "";
  Ref text = Ref::Steal(PyObject_Str(value));
  std::optional<std::string> result = text ? StrToLatin1(text.Get()) : std::nullopt;
  PyErr_Clear();
  return result ? *result : "<unprintable>";
}

}  // namespace

std::string FetchErrorText() {
  PyObject* rawType = nullptr;
  PyObject* rawValue = nullptr;
  PyObject* rawTraceback = nullptr;
  PyErr_Fetch(&rawType, &rawValue, &rawTraceback);
  if (!rawType) return "";
  PyErr_NormalizeException(&rawType, &rawValue, &rawTraceback);
  Ref type = Ref::Steal(rawType);
  Ref value = Ref::Steal(rawValue);
  Ref traceback = Ref::Steal(rawTraceback);
  std::string name = TypeName(type.Get());
  std::string text = ValueText(value.Get());
  PyErr_Clear();
  return text.empty() ? name : name + ": " + text;
}

void PrintPendingError() {
  PyObject* rawType = nullptr;
  PyObject* rawValue = nullptr;
  PyObject* rawTraceback = nullptr;
  PyErr_Fetch(&rawType, &rawValue, &rawTraceback);
  if (!rawType) return;
  PyErr_NormalizeException(&rawType, &rawValue, &rawTraceback);
  Ref type = Ref::Steal(rawType);
  Ref value = Ref::Steal(rawValue);
  Ref traceback = Ref::Steal(rawTraceback);
  if (value && traceback) PyException_SetTraceback(value.Get(), traceback.Get());
  PyErr_Display(type.Get(), value.Get(), traceback.Get());
  PyErr_Clear();
}

void ThrowPythonError() { throw PythonError(FetchErrorText()); }

}  // namespace pyengine
