#include "forms/event_call.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string_view>

#include "forms/script_glue.h"
#include "pyengine/errors.h"
#include "pyengine/text.h"
#include "scripting/data_module_python.h"
#include "widgets/canvas_registry.h"

namespace tavik {
namespace {

using pyengine::ConversionError;
using pyengine::Ref;

// A buffer view of a checked array, released with the holder.
class ArrayView {
 public:
  ArrayView(PyObject* array, std::string_view wantedType, size_t itemSize, size_t length) {
    if (!IsNdarray(array)) throw ConversionError("Event array: a numpy.ndarray is expected");
    if (PyObject_GetBuffer(array, &view_, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | PyBUF_WRITABLE) != 0) {
      std::string reason = pyengine::FetchErrorText();
      throw ConversionError("Event array: not a writeable C-contiguous array (" + reason + ")");
    }
    held_ = true;
    std::string_view format = view_.format ? view_.format : "B";
    if (!format.empty() && (format[0] == '<' || format[0] == '=' || format[0] == '@')) format.remove_prefix(1);
    bool typeMatches = size_t(view_.itemsize) == itemSize &&
                       (format == wantedType || (itemSize == 4 && format == "l" && sizeof(long) == 4));
    if (!typeMatches) throw ConversionError("Event array: element type must be " + ElementName(itemSize));
    if (view_.ndim != 1) throw ConversionError("Event array: one dimension expected");
    if (size_t(view_.shape[0]) != length)
      throw ConversionError("Event array: length " + std::to_string(view_.shape[0]) + " instead of " +
                            std::to_string(length));
  }
  ~ArrayView() {
    if (held_) PyBuffer_Release(&view_);
  }
  ArrayView(const ArrayView&) = delete;
  ArrayView& operator=(const ArrayView&) = delete;

  void* Data() const { return view_.buf; }

 private:
  static std::string ElementName(size_t itemSize) { return itemSize == 4 ? "int32" : "float64"; }

  static bool IsNdarray(PyObject* object) {
    Ref numpy = Ref::Steal(PyImport_ImportModule("numpy"));
    if (!numpy) pyengine::ThrowPythonError();
    Ref type = Ref::Steal(PyObject_GetAttrString(numpy.Get(), "ndarray"));
    if (!type) pyengine::ThrowPythonError();
    return PyObject_IsInstance(object, type.Get()) == 1;
  }

  Py_buffer view_{};
  bool held_ = false;
};

template <typename T>
constexpr std::string_view FormatOf() {
  return sizeof(T) == 4 ? "i" : "d";
}

template <typename T>
void CopyBack(PyObject* array, std::span<T> buffer) {
  ArrayView view(array, FormatOf<T>(), sizeof(T), buffer.size());
  if (!buffer.empty()) std::memcpy(buffer.data(), view.Data(), buffer.size_bytes());
}

// A new array from the form's zeros function, filled from the buffer.
template <typename T>
Ref MakeArray(PyObject* zeros, std::span<T> buffer) {
  if (!zeros) throw ConversionError("Event array: the form has no array function bound");
  int typecode = sizeof(T) == 4 ? kIntArrayTypecode : kFloatArrayTypecode;
  Ref args = Ref::Steal(Py_BuildValue("(ni)", Py_ssize_t(buffer.size()), typecode));
  if (!args) pyengine::ThrowPythonError();
  Ref array = Ref::Steal(PyObject_Call(zeros, args.Get(), nullptr));
  if (!array) pyengine::ThrowPythonError();
  ArrayView view(array.Get(), FormatOf<T>(), sizeof(T), buffer.size());
  if (!buffer.empty()) std::memcpy(view.Data(), buffer.data(), buffer.size_bytes());
  return array;
}

Ref MakeScalar(const EventArgument& argument) {
  if (const int32_t* value = std::get_if<int32_t>(&argument)) return Ref::Steal(PyLong_FromLong(*value));
  if (const double* value = std::get_if<double>(&argument)) return Ref::Steal(PyFloat_FromDouble(*value));
  return pyengine::Latin1ToStr(std::get<std::string>(argument));
}

}  // namespace

void CopyArrayToBuffer(PyObject* array, std::span<int32_t> buffer) { CopyBack(array, buffer); }
void CopyArrayToBuffer(PyObject* array, std::span<double> buffer) { CopyBack(array, buffer); }

bool CallScriptEvent(TDataModulePython& module, PyObject* callable, PyObject* zeros,
                     const std::vector<EventArgument>& arguments,
                     const std::function<void(PyObject* result)>& useResult) {
  if (!callable) return false;
  PythonLock lock(module);
  // Declared after the lock: every handle is withdrawn while it is still held.
  std::vector<std::unique_ptr<ui::CanvasHandle>> canvases;
  try {
    std::vector<Ref> items;
    for (const EventArgument& argument : arguments) {
      if (auto* canvas = std::get_if<ui::TCanvas*>(&argument)) {
        canvases.push_back(std::make_unique<ui::CanvasHandle>(**canvas));
        items.push_back(Ref::Steal(PyLong_FromLong(canvases.back()->Value())));
      } else if (auto* ints = std::get_if<std::span<int32_t>>(&argument))
        items.push_back(MakeArray(zeros, *ints));
      else if (auto* floats = std::get_if<std::span<double>>(&argument))
        items.push_back(MakeArray(zeros, *floats));
      else
        items.push_back(MakeScalar(argument));
      if (!items.back()) pyengine::ThrowPythonError();
    }
    Ref tuple = Ref::Steal(PyTuple_New(Py_ssize_t(items.size())));
    if (!tuple) pyengine::ThrowPythonError();
    for (size_t i = 0; i < items.size(); ++i)
      PyTuple_SET_ITEM(tuple.Get(), Py_ssize_t(i), Py_NewRef(items[i].Get()));

    Ref result = module.Engine().Call(callable, tuple.Get());

    // Every array is checked, and the result handled, before any buffer changes.
    std::vector<std::unique_ptr<ArrayView>> views;
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (auto* ints = std::get_if<std::span<int32_t>>(&arguments[i]))
        views.push_back(std::make_unique<ArrayView>(items[i].Get(), "i", 4, ints->size()));
      else if (auto* floats = std::get_if<std::span<double>>(&arguments[i]))
        views.push_back(std::make_unique<ArrayView>(items[i].Get(), "d", 8, floats->size()));
      else
        views.push_back(nullptr);
    }
    if (useResult) useResult(result.Get());
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (auto* ints = std::get_if<std::span<int32_t>>(&arguments[i])) {
        if (!ints->empty()) std::memcpy(ints->data(), views[i]->Data(), ints->size_bytes());
      } else if (auto* floats = std::get_if<std::span<double>>(&arguments[i])) {
        if (!floats->empty()) std::memcpy(floats->data(), views[i]->Data(), floats->size_bytes());
      }
    }
    return true;
  } catch (const std::exception& error) {
    module.ShowPythonError(error.what());
    return false;
  }
}

}  // namespace tavik
