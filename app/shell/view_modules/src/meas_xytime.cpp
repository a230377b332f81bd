// measXyTime: the X/Y-versus-time views of the scripts.

#include "graphs/unit_xytime.h"
#include "shell/view_module.h"
#include "shell/view_modules.h"

namespace tavik {
namespace {

using Module = ViewModule<TFormXyTime>;
using graphs::TTavikXyTime;

// Puts name: value into the dictionary; false when that failed.
template <class Value>
bool Put(PyObject* dictionary, const char* name, const Value& value) {
  PyObject* item = ToPython(value);
  const bool done = item && PyDict_SetItemString(dictionary, name, item) == 0;
  Py_XDECREF(item);
  return done;
}

// The 62 entries of GetProperty in one pass over the graph; the active
// marker's entries are 0 while no marker is active.
PyObject* PropertyDictionary(const TTavikXyTime& graph) {
  const graphs::XyTrace& t1 = graph.Trace(1);
  const graphs::XyTrace& t2 = graph.Trace(2);
  const graphs::XyAxes& axes = graph.Axes();
  const graphs::XyView& view = graph.View();
  const int active = graph.ActiveMarker() == 1 || graph.ActiveMarker() == 2 ? graph.ActiveMarker() : 0;
  const QPoint activePos = active ? graph.MarkerPos(active) : QPoint();
  PyObject* d = PyDict_New();
  if (!d) return nullptr;
  const bool done =
      Put(d, "TNum", t1.tNum) && Put(d, "TNum1", t1.tNum) && Put(d, "TNum2", t2.tNum) &&
      Put(d, "TScale", t1.tScale) && Put(d, "TScale1", t1.tScale) && Put(d, "TScale2", t2.tScale) &&
      Put(d, "TStart", t1.tStart) && Put(d, "TStart1", t1.tStart) && Put(d, "TStart2", t2.tStart) &&
      Put(d, "XScale", axes.xScale) && Put(d, "XStart", axes.xStart) && Put(d, "XDiv", axes.xDiv) &&
      Put(d, "YScale", axes.yScale) && Put(d, "YStart", axes.yStart) && Put(d, "YDiv", axes.yDiv) &&
      Put(d, "XLeftLabel", axes.xLeftLabel) && Put(d, "XRightLabel", axes.xRightLabel) &&
      Put(d, "TUnit", t1.tUnit) && Put(d, "TUnit1", t1.tUnit) && Put(d, "TUnit2", t2.tUnit) &&
      Put(d, "XUnit", axes.xUnit) && Put(d, "XMiddleUnit", axes.xMiddleUnit) && Put(d, "YUnit", axes.yUnit) &&
      Put(d, "YMiddleUnit", axes.yMiddleUnit) && Put(d, "TFormat", t1.tFormat) && Put(d, "TFormat1", t1.tFormat) &&
      Put(d, "TFormat2", t2.tFormat) && Put(d, "XFormat", axes.xFormat) && Put(d, "YFormat", axes.yFormat) &&
      Put(d, "YShortFormat", axes.yShortFormat) && Put(d, "AreaXScale", view.areaXScale) &&
      Put(d, "AreaXStart", view.areaXStart) && Put(d, "AreaXScaleRatio", view.areaXScaleRatio) &&
      Put(d, "AreaXStartRatio", view.areaXStartRatio) && Put(d, "AreaYScale", view.areaYScale) &&
      Put(d, "AreaYStart", view.areaYStart) && Put(d, "AreaYScaleRatio", view.areaYScaleRatio) &&
      Put(d, "AreaYStartRatio", view.areaYStartRatio) && Put(d, "ActiveMarker", int32_t(active)) &&
      Put(d, "MarkerPosX", int32_t(activePos.x())) && Put(d, "MarkerPosY", int32_t(activePos.y())) &&
      Put(d, "MarkerPosX1", int32_t(graph.MarkerPos(1).x())) && Put(d, "MarkerPosY1", int32_t(graph.MarkerPos(1).y())) &&
      Put(d, "MarkerPosX2", int32_t(graph.MarkerPos(2).x())) && Put(d, "MarkerPosY2", int32_t(graph.MarkerPos(2).y())) &&
      Put(d, "DeltaPosX", int32_t(graph.DeltaPos().x())) && Put(d, "DeltaPosY", int32_t(graph.DeltaPos().y())) &&
      Put(d, "MarkerX", active ? graph.MarkerX(active) : 0.0) &&
      Put(d, "MarkerY", active ? graph.MarkerY(active) : 0.0) &&
      Put(d, "MarkerT", active ? graph.MarkerT(active) : 0.0) && Put(d, "MarkerX1", graph.MarkerX(1)) &&
      Put(d, "MarkerX2", graph.MarkerX(2)) && Put(d, "MarkerY1", graph.MarkerY(1)) &&
      Put(d, "MarkerY2", graph.MarkerY(2)) && Put(d, "MarkerT1", graph.MarkerT(1)) &&
      Put(d, "MarkerT2", graph.MarkerT(2)) && Put(d, "DeltaX", graph.DeltaX()) && Put(d, "DeltaY", graph.DeltaY()) &&
      Put(d, "DeltaT", graph.DeltaT()) && Put(d, "MarkerOperationXY", int32_t(graph.MarkerOperationXY() ? 1 : 0)) &&
      Put(d, "BackgroundColor", ColorIdentToName(ui::ColorToIdent(graph.BackgroundColor()))) &&
      Put(d, "ErrorCode", int32_t(graph.ErrorCode()));
  if (!done) {
    Py_DECREF(d);
    return nullptr;
  }
  return d;
}

PyObject* GetProperty(PyObject* self, PyObject* args) {
  return Module::Reading(self, args, "i|i:GetProperty", [](TTavikXyTime& graph) { return PropertyDictionary(graph); });
}
PyObject* GetTraceColor(PyObject* self, PyObject* args) {
  return Module::Reading(self, args, "i|i:GetTraceColor",
                         [](TTavikXyTime& graph) { return ColorToPython(graph.TraceColor(1)); });
}
PyObject* GetTrace2Color(PyObject* self, PyObject* args) {
  return Module::Reading(self, args, "i|i:GetTrace2Color",
                         [](TTavikXyTime& graph) { return ColorToPython(graph.TraceColor(2)); });
}

// Change(h, t, flag, g): the graph acts for traces 1 and 2 only.
PyObject* Change(PyObject* self, PyObject* args) {
  int handle = 0, trace = 0, flag = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "ii|ii:Change", &handle, &trace, &flag, &graph)) return nullptr;
  return Module::ForEachGraph(self, handle, graph, "Change", [&](TTavikXyTime& target, int) {
    if (trace == 1 || trace == 2) target.Change(trace, flag != 0);
  });
}
PyObject* Draw(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:Draw", [](TTavikXyTime& graph, bool flag) { graph.Draw(flag); });
}
PyObject* EndUpdate(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:EndUpdate",
                             [](TTavikXyTime& graph, bool flag) { graph.EndUpdate(flag); });
}
PyObject* DrawMarker(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:DrawMarker", [](TTavikXyTime& graph) { graph.DrawMarker(); });
}
PyObject* DrawTrigger(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:DrawTrigger", [](TTavikXyTime& graph) { graph.DrawTrigger(); });
}

// Conversions of a trace: (h, t, value, g).
template <class Value, class Convert>
PyObject* TraceConversion(PyObject* self, PyObject* args, const char* format, Convert convert) {
  int handle = 0, trace = 0, graph = 0;
  Value value{};
  if (!PyArg_ParseTuple(args, format, &handle, &trace, &value, &graph)) return nullptr;
  TTavikXyTime* target = Module::ReadGraph(self, handle, graph, FunctionName(format));
  return target ? ToPython(convert(*target, trace, value)) : nullptr;
}
PyObject* XYToTn(PyObject* self, PyObject* args) {
  int handle = 0, trace = 0, graph = 0;
  double x = 0, y = 0;
  if (!PyArg_ParseTuple(args, "iidd|i:XYToTn", &handle, &trace, &x, &y, &graph)) return nullptr;
  TTavikXyTime* target = Module::ReadGraph(self, handle, graph, "XYToTn");
  return target ? ToPython(target->XYToTn(trace, x, y)) : nullptr;
}
PyObject* TToTnFree(PyObject* self, PyObject* args) {
  return TraceConversion<double>(self, args, "iid|i:TToTnFree",
                                 [](TTavikXyTime& g, int t, double v) { return g.TToTnFree(t, v); });
}
PyObject* TToTn(PyObject* self, PyObject* args) {
  return TraceConversion<double>(self, args, "iid|i:TToTn", [](TTavikXyTime& g, int t, double v) { return g.TToTn(t, v); });
}
PyObject* TnToT(PyObject* self, PyObject* args) {
  return TraceConversion<int>(self, args, "iii|i:TnToT", [](TTavikXyTime& g, int t, int n) { return g.TnToT(t, n); });
}
PyObject* XToXpFree(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:XToXpFree", [](TTavikXyTime& g, double x) { return g.XToXpFree(x); });
}
PyObject* XToXp(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:XToXp", [](TTavikXyTime& g, double x) { return g.XToXp(x); });
}
PyObject* XToXpClip(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:XToXpClip", [](TTavikXyTime& g, double x) { return g.XToXpClip(x); });
}
PyObject* XpToX(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:XpToX", [](TTavikXyTime& g, int p) { return g.XpToX(p); });
}
PyObject* YToYpFree(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:YToYpFree", [](TTavikXyTime& g, double y) { return g.YToYpFree(y); });
}
PyObject* YToYp(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:YToYp", [](TTavikXyTime& g, double y) { return g.YToYp(y); });
}
PyObject* YToYpClip(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:YToYpClip", [](TTavikXyTime& g, double y) { return g.YToYpClip(y); });
}
PyObject* YpToY(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:YpToY", [](TTavikXyTime& g, int p) { return g.YpToY(p); });
}

}  // namespace

void FillMeasXyTimeRows(ModuleRows& rows) {
  Module::FillCommonHead(rows);
  rows.Fill("GetProperty", GuiFunction<GetProperty>);
  rows.Fill("GetBackgroundColor", GuiFunction<Module::GetBackgroundColor>);
  rows.Fill("GetTraceColor", GuiFunction<GetTraceColor>);
  rows.Fill("GetTrace2Color", GuiFunction<GetTrace2Color>);
  rows.Fill("SetNotesPixelAlign", GuiFunction<Module::SetNotesPixelAlign>);
  rows.Fill("DrawNotes", GuiFunction<Module::DrawNotes>);
  rows.Fill("SetMenuValue", GuiFunction<Module::SetMenuValue>);
  rows.Fill("GetMenuValue", GuiFunction<Module::GetMenuValue>);
  rows.Fill("Change", GuiFunction<Change>);
  rows.Fill("Draw", GuiFunction<Draw>);
  rows.Fill("BeginUpdate", GuiFunction<Module::BeginUpdate>);
  rows.Fill("EndUpdate", GuiFunction<EndUpdate>);
  rows.Fill("DrawMarker", GuiFunction<DrawMarker>);
  rows.Fill("DrawTrigger", GuiFunction<DrawTrigger>);
  rows.Fill("XYToTn", GuiFunction<XYToTn>);
  rows.Fill("TToTnFree", GuiFunction<TToTnFree>);
  rows.Fill("TToTn", GuiFunction<TToTn>);
  rows.Fill("TnToT", GuiFunction<TnToT>);
  rows.Fill("XToXpFree", GuiFunction<XToXpFree>);
  rows.Fill("XToXp", GuiFunction<XToXp>);
  rows.Fill("XToXpClip", GuiFunction<XToXpClip>);
  rows.Fill("XpToX", GuiFunction<XpToX>);
  rows.Fill("YToYpFree", GuiFunction<YToYpFree>);
  rows.Fill("YToYp", GuiFunction<YToYp>);
  rows.Fill("YToYpClip", GuiFunction<YToYpClip>);
  rows.Fill("YpToY", GuiFunction<YpToY>);
}

}  // namespace tavik
