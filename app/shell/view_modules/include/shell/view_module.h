#pragma once

// What the graph-view modules (measWave, measXyTime) do the same way for
// their own form class: creating, placing, binding and removing views, the
// handle and graph-number checks, the all-graph walk, settings, colours and
// notes. Each module names its form class and adds its own functions.

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "pyengine/text.h"
#include "scripting/data_module_python.h"
#include "shell/module_conventions.h"
#include "shell/module_rows.h"
#include "tavik/color_names.h"
#include "tavik/text_helpers.h"
#include "widgets/colors.h"

namespace tavik {

// The settings keys that act on graph 1 only, whatever graph is addressed.
bool ActsOnFirstGraphOnly(const std::string& key);

// The function name at the end of an argument format ("i|i:Open" -> "Open").
inline const char* FunctionName(const char* format) { return std::strchr(format, ':') + 1; }

// A Python integer or float of a result.
inline PyObject* ToPython(int32_t value) { return PyLong_FromLong(value); }
inline PyObject* ToPython(double value) { return PyFloat_FromDouble(value); }
inline PyObject* ToPython(const std::string& text) { return PyUnicode_FromStringAndSize(text.data(), Py_ssize_t(text.size())); }
// A colour as the scripts see it: its identifier without "cl".
inline PyObject* ColorToPython(ui::TColor color) { return ToPython(ColorIdentToName(ui::ColorToIdent(color))); }
// A graph property (integer, float or text).
template <class... Types>
PyObject* ToPython(const std::variant<Types...>& value) {
  return std::visit([](const auto& item) { return ToPython(item); }, value);
}
// A dictionary of (name, value) entries; null with the error raised.
template <class Entries>
PyObject* PropertyDictionary(const Entries& entries) {
  PyObject* dictionary = PyDict_New();
  if (!dictionary) return nullptr;
  for (const auto& [name, value] : entries) {
    PyObject* item = ToPython(value);
    const bool failed = !item || PyDict_SetItemString(dictionary, name, item) < 0;
    Py_XDECREF(item);
    if (failed) {
      Py_DECREF(dictionary);
      return nullptr;
    }
  }
  return dictionary;
}

template <class Form>
struct ViewModule {
  using Graph = std::remove_pointer_t<decltype(std::declval<Form&>().Graph(1))>;

  // The view of a handle; null with the refusal raised.
  static Form* View(PyObject* self, int handle, const char* function) {
    if (!IsFormSlotId(handle)) {
      Refuse(function, "object id " + std::to_string(handle) + " is outside 6 to 25");
      return nullptr;
    }
    return FormOfKind<Form>(self, handle, function);
  }

  // The one graph a reading call reads (0 means 1); null with the refusal raised.
  static Graph* ReadGraph(PyObject* self, int handle, int graph, const char* function) {
    Form* view = View(self, handle, function);
    if (!view || !GraphNumber::Check(graph, view->Graph(2) != nullptr, function)) return nullptr;
    return view->Graph(GraphNumber::ToRead(graph));
  }

  // Runs act(graph, index) on each graph an acting call acts on, from the
  // shown count down to 1; None, or null with the refusal raised. With
  // firstOnly the walk starts at graph 1.
  template <class Act>
  static PyObject* ForEachGraph(PyObject* self, int handle, int graph, const char* function, Act&& act,
                                bool firstOnly = false) {
    Form* view = View(self, handle, function);
    if (!view || !GraphNumber::Check(graph, view->Graph(2) != nullptr, function)) return nullptr;
    for (int index : GraphNumber::ToActOn(graph, firstOnly ? 1 : view->GraphNum(), view->Graph(2) != nullptr))
      act(*view->Graph(index), index);
    Py_RETURN_NONE;
  }

  // An acting call of (h, g) alone.
  template <class Act>
  static PyObject* ActOnGraphs(PyObject* self, PyObject* args, const char* format, Act&& act) {
    int handle = 0, graph = 0;
    if (!PyArg_ParseTuple(args, format, &handle, &graph)) return nullptr;
    return ForEachGraph(self, handle, graph, FunctionName(format),
                        [&](Graph& target, int) { act(target); });
  }
  // An acting call of (h, flag, g), the flag defaulting to 1.
  template <class Act>
  static PyObject* ActWithFlag(PyObject* self, PyObject* args, const char* format, Act&& act, int flag = 1) {
    int handle = 0, graph = 0;
    if (!PyArg_ParseTuple(args, format, &handle, &flag, &graph)) return nullptr;
    return ForEachGraph(self, handle, graph, FunctionName(format),
                        [&](Graph& target, int) { act(target, flag != 0); });
  }
  // A conversion (h, value, g) → result on one graph.
  template <class Value, class Convert>
  static PyObject* Conversion(PyObject* self, PyObject* args, const char* format, Convert&& convert) {
    int handle = 0, graph = 0;
    Value value{};
    if (!PyArg_ParseTuple(args, format, &handle, &value, &graph)) return nullptr;
    Graph* target = ReadGraph(self, handle, graph, FunctionName(format));
    return target ? ToPython(convert(*target, value)) : nullptr;
  }
  // A reading call (h, g) → result on one graph.
  template <class Read>
  static PyObject* Reading(PyObject* self, PyObject* args, const char* format, Read&& read) {
    int handle = 0, graph = 0;
    if (!PyArg_ParseTuple(args, format, &handle, &graph)) return nullptr;
    Graph* target = ReadGraph(self, handle, graph, FunctionName(format));
    return target ? read(*target) : nullptr;
  }

  static PyObject* Create(PyObject* self, PyObject* args) {
    int handle = 0, left = 0, top = 0, width = 0, height = 0;
    if (!PyArg_ParseTuple(args, "iiiii:Create", &handle, &left, &top, &width, &height)) return nullptr;
    if (!IsFormSlotId(handle)) return Refuse("Create", "object id " + std::to_string(handle) + " is outside 6 to 25");
    TDataModulePython* dataModule = DataModuleOf(self);
    if (!dataModule) return nullptr;
    auto view = std::make_unique<Form>(dataModule->Shell(), dataModule->Shell().AppPalette());
    view->SetTag(handle);
    Place(*view, left, top, width, height);
    dataModule->Forms().Adopt(handle, std::move(view));
    Py_RETURN_NONE;
  }
  static PyObject* Destroy(PyObject* self, PyObject* args) {
    int handle = 0;
    if (!PyArg_ParseTuple(args, "i:Destroy", &handle)) return nullptr;
    if (!IsFormSlotId(handle)) return Refuse("Destroy", "object id " + std::to_string(handle) + " is outside 6 to 25");
    TDataModulePython* dataModule = DataModuleOf(self);
    if (!dataModule) return nullptr;
    if (!dataModule->Forms().Release(handle)) return Refuse("Destroy", "object id " + std::to_string(handle) + " is empty");
    Py_RETURN_NONE;
  }
  static PyObject* SetBounds(PyObject* self, PyObject* args) {
    int handle = 0, left = 0, top = 0, width = 0, height = 0;
    if (!PyArg_ParseTuple(args, "iiiii:SetBounds", &handle, &left, &top, &width, &height)) return nullptr;
    Form* view = View(self, handle, "SetBounds");
    if (!view) return nullptr;
    Place(*view, left, top, width, height);
    Py_RETURN_NONE;
  }
  static PyObject* SetGraphNum(PyObject* self, PyObject* args) {
    int handle = 0, count = 0;
    if (!PyArg_ParseTuple(args, "ii:SetGraphNum", &handle, &count)) return nullptr;
    Form* view = View(self, handle, "SetGraphNum");
    if (!view) return nullptr;
    view->SetGraphNum(count);
    Py_RETURN_NONE;
  }
  static PyObject* SetBorderVisible(PyObject* self, PyObject* args) {
    int handle = 0, flag = 0;
    if (!PyArg_ParseTuple(args, "ii:SetBorderVisible", &handle, &flag)) return nullptr;
    Form* view = View(self, handle, "SetBorderVisible");
    if (!view) return nullptr;
    view->SetBorderVisible(flag != 0);
    Py_RETURN_NONE;
  }
  static PyObject* SetBorderColor(PyObject* self, PyObject* args) {
    int handle = 0;
    const char* name = nullptr;
    if (!PyArg_ParseTuple(args, "is:SetBorderColor", &handle, &name)) return nullptr;
    Form* view = View(self, handle, "SetBorderColor");
    if (!view) return nullptr;
    view->SetBorderColor(name);
    Py_RETURN_NONE;
  }
  // The form's own result (the refusal outside the view slots) is dropped.
  static PyObject* Bind(PyObject* self, PyObject* args) {
    int handle = 0;
    const char* expression = nullptr;
    if (!PyArg_ParseTuple(args, "is:Bind", &handle, &expression)) return nullptr;
    Form* view = View(self, handle, "Bind");
    if (!view) return nullptr;
    view->Bind(expression);
    Py_RETURN_NONE;
  }
  static PyObject* Unbind(PyObject* self, PyObject* args) {
    int handle = 0;
    if (!PyArg_ParseTuple(args, "i:Unbind", &handle)) return nullptr;
    if (Form* view = FormOf<Form>(self, handle)) view->Unbind();
    Py_RETURN_NONE;
  }
  static PyObject* GetBackgroundColor(PyObject* self, PyObject* args) {
    return Reading(self, args, "i|i:GetBackgroundColor",
                   [](Graph& graph) { return ColorToPython(graph.BackgroundColor()); });
  }
  static PyObject* GetTraceColor(PyObject* self, PyObject* args) {
    return Reading(self, args, "i|i:GetTraceColor", [](Graph& graph) { return ColorToPython(graph.TraceColor()); });
  }
  static PyObject* GetTrace2Color(PyObject* self, PyObject* args) {
    return Reading(self, args, "i|i:GetTrace2Color", [](Graph& graph) { return ColorToPython(graph.Trace2Color()); });
  }
  static PyObject* GetReason(PyObject* self, PyObject* args) {
    return Reading(self, args, "i|i:GetReason", [](Graph& graph) { return ToPython(int32_t(graph.GetReason())); });
  }
  // The graph's Properties() as a dictionary.
  static PyObject* GetProperty(PyObject* self, PyObject* args) {
    return Reading(self, args, "i|i:GetProperty", [](Graph& graph) { return PropertyDictionary(graph.Properties()); });
  }
  // The X transforms of the graph's shown area, its results passed unchanged.
  static PyObject* XToXnFree(PyObject* self, PyObject* args) {
    return Conversion<double>(self, args, "id|i:XToXnFree", [](Graph& g, double x) { return g.Coords().XToXnFree(x); });
  }
  static PyObject* XToXn(PyObject* self, PyObject* args) {
    return Conversion<double>(self, args, "id|i:XToXn", [](Graph& g, double x) { return g.Coords().XToXn(x); });
  }
  static PyObject* XnToX(PyObject* self, PyObject* args) {
    return Conversion<int>(self, args, "ii|i:XnToX", [](Graph& g, int n) { return g.Coords().XnToX(n); });
  }
  static PyObject* XnToXpFree(PyObject* self, PyObject* args) {
    return Conversion<int>(self, args, "ii|i:XnToXpFree", [](Graph& g, int n) { return g.Coords().XnToXpFree(n); });
  }
  static PyObject* XnToXp(PyObject* self, PyObject* args) {
    return Conversion<int>(self, args, "ii|i:XnToXp", [](Graph& g, int n) { return g.Coords().XnToXp(n); });
  }
  static PyObject* XnToXpClip(PyObject* self, PyObject* args) {
    return Conversion<int>(self, args, "ii|i:XnToXpClip", [](Graph& g, int n) { return g.Coords().XnToXpClip(n); });
  }
  static PyObject* XpToXnFree(PyObject* self, PyObject* args) {
    return Conversion<int>(self, args, "ii|i:XpToXnFree", [](Graph& g, int p) { return g.Coords().XpToXnFree(p); });
  }
  static PyObject* XpToXn(PyObject* self, PyObject* args) {
    return Conversion<int>(self, args, "ii|i:XpToXn", [](Graph& g, int p) { return g.Coords().XpToXn(p); });
  }
  static PyObject* XpToXnMax(PyObject* self, PyObject* args) {
    return Conversion<int>(self, args, "ii|i:XpToXnMax", [](Graph& g, int p) { return g.Coords().XpToXnMax(p); });
  }
  static PyObject* BeginUpdate(PyObject* self, PyObject* args) {
    return ActOnGraphs(self, args, "i|i:BeginUpdate", [](Graph& graph) { graph.BeginUpdate(); });
  }
  static PyObject* SetNotesPixelAlign(PyObject* self, PyObject* args) {
    int handle = 0, pixels = 0, graph = 0;
    const char* align = nullptr;
    if (!PyArg_ParseTuple(args, "isi|i:SetNotesPixelAlign", &handle, &align, &pixels, &graph)) return nullptr;
    Form* view = FormOf<Form>(self, handle);
    return ForEachGraph(self, handle, graph, "SetNotesPixelAlign",
                        [&](Graph&, int index) { view->SetNotesPixelAlign(index, align, pixels); });
  }
  static PyObject* DrawNotes(PyObject* self, PyObject* args) {
    int handle = 0, graph = 0;
    if (!PyArg_ParseTuple(args, "i|i:DrawNotes", &handle, &graph)) return nullptr;
    Form* view = FormOf<Form>(self, handle);
    return ForEachGraph(self, handle, graph, "DrawNotes", [&](Graph&, int index) { view->DrawNotes(index); });
  }
  // The error code of the last graph set, 0 when none was; the names of
  // ActsOnFirstGraphOnly go to graph 1 only.
  static PyObject* SetMenuValue(PyObject* self, PyObject* args) { return SetMenuValueWalk(self, args, true); }
  // The same with every name following the walk.
  static PyObject* SetMenuValueOnEveryGraph(PyObject* self, PyObject* args) {
    return SetMenuValueWalk(self, args, false);
  }
  // (error code, value); (-100, "") for a bad handle or graph.
  static PyObject* GetMenuValue(PyObject* self, PyObject* args) {
    int handle = 0, graph = 0;
    const char* key = nullptr;
    if (!PyArg_ParseTuple(args, "is|i:GetMenuValue", &handle, &key, &graph)) return nullptr;
    Graph* target = ReadGraph(self, handle, graph, "GetMenuValue");
    std::string value;
    int code = -100;
    if (target) {
      code = target->GetMenuValue(key, value);
    } else {
      PyErr_Clear();
    }
    return Py_BuildValue("(iN)", code, ToPython(value));
  }

  // The rows of the X transforms: value to index and back, then index to
  // pixel and back.
  static void FillValueIndexRows(ModuleRows& rows) {
    rows.Fill("XToXnFree", GuiFunction<XToXnFree>);
    rows.Fill("XToXn", GuiFunction<XToXn>);
    rows.Fill("XnToX", GuiFunction<XnToX>);
  }
  static void FillIndexPixelRows(ModuleRows& rows) {
    rows.Fill("XnToXpFree", GuiFunction<XnToXpFree>);
    rows.Fill("XnToXp", GuiFunction<XnToXp>);
    rows.Fill("XnToXpClip", GuiFunction<XnToXpClip>);
    rows.Fill("XpToXnFree", GuiFunction<XpToXnFree>);
    rows.Fill("XpToXn", GuiFunction<XpToXn>);
    rows.Fill("XpToXnMax", GuiFunction<XpToXnMax>);
  }

  // The rows every view module starts with, in its table order.
  static void FillCommonHead(ModuleRows& rows) {
    rows.Fill("Create", GuiFunction<Create>);
    rows.Fill("Destroy", GuiFunction<Destroy>);
    rows.Fill("SetBounds", GuiFunction<SetBounds>);
    rows.Fill("SetGraphNum", GuiFunction<SetGraphNum>);
    rows.Fill("SetBorderVisible", GuiFunction<SetBorderVisible>);
    rows.Fill("SetBorderColor", GuiFunction<SetBorderColor>);
    rows.Fill("Bind", GuiFunction<Bind>);
    rows.Fill("Unbind", GuiFunction<Unbind>);
  }

 private:
  static PyObject* SetMenuValueWalk(PyObject* self, PyObject* args, bool firstGraphNames) {
    int handle = 0, graph = 0;
    const char* key = nullptr;
    const char* value = nullptr;
    if (!PyArg_ParseTuple(args, "iss|i:SetMenuValue", &handle, &key, &value, &graph)) return nullptr;
    int code = 0;
    PyObject* none = ForEachGraph(
        self, handle, graph, "SetMenuValue",
        [&](Graph& target, int) {
          target.SetMenuValue(key, value);
          code = target.ErrorCode();
        },
        firstGraphNames && ActsOnFirstGraphOnly(key));
    if (!none) return nullptr;
    Py_DECREF(none);
    return ToPython(int32_t(code));
  }

  // Width or height below 1 hides the view; otherwise it is placed relative
  // to the main window and shown.
  static void Place(Form& view, int left, int top, int width, int height) {
    if (width < 1 || height < 1) {
      view.hide();
      return;
    }
    view.SetRelativeBounds(left, top, width, height);
    view.show();
  }
};

}  // namespace tavik
