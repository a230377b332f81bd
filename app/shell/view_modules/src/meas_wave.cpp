// measWave: the waveform and spectrum views of the scripts.

#include <variant>

#include "graphs/unit_wave.h"
#include "shell/view_module.h"
#include "shell/view_modules.h"

namespace tavik {
namespace {

using Module = ViewModule<TFormWave>;
using graphs::TTavikWave;

PyObject* PropertyToPython(const graphs::PropertyValue& value) {
  return std::visit([](const auto& item) { return ToPython(item); }, value);
}

PyObject* GetProperty(PyObject* self, PyObject* args) {
  return Module::Reading(self, args, "i|i:GetProperty", [](TTavikWave& graph) -> PyObject* {
    PyObject* dictionary = PyDict_New();
    for (const char* name : TTavikWave::PropertyNames()) {
      PyObject* value = PropertyToPython(*graph.GetProperty(name));
      const int failed = !value || PyDict_SetItemString(dictionary, name, value) < 0;
      Py_XDECREF(value);
      if (failed) {
        Py_DECREF(dictionary);
        return nullptr;
      }
    }
    return dictionary;
  });
}
PyObject* GetTraceColor(PyObject* self, PyObject* args) {
  return Module::Reading(self, args, "i|i:GetTraceColor",
                         [](TTavikWave& graph) { return ColorToPython(graph.TraceColor()); });
}
PyObject* GetTrace2Color(PyObject* self, PyObject* args) {
  return Module::Reading(self, args, "i|i:GetTrace2Color",
                         [](TTavikWave& graph) { return ColorToPython(graph.Trace2Color()); });
}
PyObject* GetReason(PyObject* self, PyObject* args) {
  return Module::Reading(self, args, "i|i:GetReason",
                         [](TTavikWave& graph) { return ToPython(int32_t(graph.GetReason())); });
}

// Display steps.
PyObject* Open(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Open", [](TTavikWave& graph) { graph.Open(); });
}
PyObject* Change(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(
      self, args, "i|ii:Change", [](TTavikWave& graph, bool flag) { graph.Change(flag); }, 0);
}
PyObject* Open2(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Open2", [](TTavikWave& graph) { graph.Open2(); });
}
PyObject* Change2(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Change2", [](TTavikWave& graph) { graph.Change2(); });
}
PyObject* Start(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Start", [](TTavikWave& graph) { graph.Start(); });
}
PyObject* Release(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Release", [](TTavikWave& graph) { graph.Release(); });
}
PyObject* Stop(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Stop", [](TTavikWave& graph) { graph.Stop(); });
}
PyObject* Monitor(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:Monitor", [](TTavikWave& graph, bool flag) { graph.Monitor(flag); });
}
PyObject* Roll(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:Roll", [](TTavikWave& graph, bool flag) { graph.Roll(flag); });
}
PyObject* Block(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Block", [](TTavikWave& graph) { graph.Block(); });
}
PyObject* BlockDraw(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:BlockDraw",
                             [](TTavikWave& graph, bool flag) { graph.BlockDraw(flag); });
}
PyObject* Draw(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:Draw", [](TTavikWave& graph, bool flag) { graph.Draw(flag); });
}
PyObject* RedrawArea(PyObject* self, PyObject* args) {
  int handle = 0, first = 0, last = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "iii|i:RedrawArea", &handle, &first, &last, &graph)) return nullptr;
  return Module::ForEachGraph(self, handle, graph, "RedrawArea",
                              [&](TTavikWave& target, int) { target.RedrawArea(first, last); });
}
PyObject* Redraw(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:Redraw", [](TTavikWave& graph, bool flag) { graph.Redraw(flag); });
}
PyObject* BeginUpdate(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:BeginUpdate", [](TTavikWave& graph) { graph.BeginUpdate(); });
}
PyObject* EndUpdate(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:EndUpdate",
                             [](TTavikWave& graph, bool flag) { graph.EndUpdate(flag); });
}
PyObject* DrawMarker(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:DrawMarker", [](TTavikWave& graph) { graph.DrawMarker(); });
}
PyObject* DrawTrigger(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:DrawTrigger", [](TTavikWave& graph) { graph.DrawTrigger(); });
}

// Conversions: the graph's own results, passed unchanged.
PyObject* ZeroXToXnFree(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:ZeroXToXnFree",
                                    [](TTavikWave& g, double x) { return g.ZeroXToXnFree(x); });
}
PyObject* ZeroXToXn(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:ZeroXToXn", [](TTavikWave& g, double x) { return g.ZeroXToXn(x); });
}
PyObject* ZeroXnToX(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:ZeroXnToX", [](TTavikWave& g, int n) { return g.ZeroXnToX(n); });
}
PyObject* XToXnFree(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:XToXnFree", [](TTavikWave& g, double x) { return g.XToXnFree(x); });
}
PyObject* XToXn(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:XToXn", [](TTavikWave& g, double x) { return g.XToXn(x); });
}
PyObject* XnToX(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:XnToX", [](TTavikWave& g, int n) { return g.XnToX(n); });
}
PyObject* XnToXpFree(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:XnToXpFree", [](TTavikWave& g, int n) { return g.XnToXpFree(n); });
}
PyObject* XnToXp(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:XnToXp", [](TTavikWave& g, int n) { return g.XnToXp(n); });
}
PyObject* XnToXpClip(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:XnToXpClip", [](TTavikWave& g, int n) { return g.XnToXpClip(n); });
}
PyObject* XpToXnFree(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:XpToXnFree", [](TTavikWave& g, int p) { return g.XpToXnFree(p); });
}
PyObject* XpToXn(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:XpToXn", [](TTavikWave& g, int p) { return g.XpToXn(p); });
}
PyObject* XpToXnMax(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:XpToXnMax", [](TTavikWave& g, int p) { return g.XpToXnMax(p); });
}
PyObject* YToYp(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:YToYp", [](TTavikWave& g, double y) { return g.YToYp(y); });
}
PyObject* YpToY(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:YpToY", [](TTavikWave& g, int p) { return g.YpToY(p); });
}

}  // namespace

void FillMeasWaveRows(ModuleRows& rows) {
  Module::FillCommonHead(rows);
  rows.Fill("GetProperty", GuiFunction<GetProperty>);
  rows.Fill("GetBackgroundColor", GuiFunction<Module::GetBackgroundColor>);
  rows.Fill("GetTraceColor", GuiFunction<GetTraceColor>);
  rows.Fill("GetTrace2Color", GuiFunction<GetTrace2Color>);
  rows.Fill("GetReason", GuiFunction<GetReason>);
  rows.Fill("SetNotesPixelAlign", GuiFunction<Module::SetNotesPixelAlign>);
  rows.Fill("DrawNotes", GuiFunction<Module::DrawNotes>);
  rows.Fill("SetMenuValue", GuiFunction<Module::SetMenuValue>);
  rows.Fill("GetMenuValue", GuiFunction<Module::GetMenuValue>);
  rows.Fill("Open", GuiFunction<Open>);
  rows.Fill("Change", GuiFunction<Change>);
  rows.Fill("Open2", GuiFunction<Open2>);
  rows.Fill("Change2", GuiFunction<Change2>);
  rows.Fill("Start", GuiFunction<Start>);
  rows.Fill("Release", GuiFunction<Release>);
  rows.Fill("Stop", GuiFunction<Stop>);
  rows.Fill("Monitor", GuiFunction<Monitor>);
  rows.Fill("Roll", GuiFunction<Roll>);
  rows.Fill("Block", GuiFunction<Block>);
  rows.Fill("BlockDraw", GuiFunction<BlockDraw>);
  rows.Fill("Draw", GuiFunction<Draw>);
  rows.Fill("RedrawArea", GuiFunction<RedrawArea>);
  rows.Fill("Redraw", GuiFunction<Redraw>);
  rows.Fill("BeginUpdate", GuiFunction<BeginUpdate>);
  rows.Fill("EndUpdate", GuiFunction<EndUpdate>);
  rows.Fill("DrawMarker", GuiFunction<DrawMarker>);
  rows.Fill("DrawTrigger", GuiFunction<DrawTrigger>);
  rows.Fill("ZeroXToXnFree", GuiFunction<ZeroXToXnFree>);
  rows.Fill("ZeroXToXn", GuiFunction<ZeroXToXn>);
  rows.Fill("ZeroXnToX", GuiFunction<ZeroXnToX>);
  rows.Fill("XToXnFree", GuiFunction<XToXnFree>);
  rows.Fill("XToXn", GuiFunction<XToXn>);
  rows.Fill("XnToX", GuiFunction<XnToX>);
  rows.Fill("XnToXpFree", GuiFunction<XnToXpFree>);
  rows.Fill("XnToXp", GuiFunction<XnToXp>);
  rows.Fill("XnToXpClip", GuiFunction<XnToXpClip>);
  rows.Fill("XpToXnFree", GuiFunction<XpToXnFree>);
  rows.Fill("XpToXn", GuiFunction<XpToXn>);
  rows.Fill("XpToXnMax", GuiFunction<XpToXnMax>);
  rows.Fill("YToYp", GuiFunction<YToYp>);
  rows.Fill("YpToY", GuiFunction<YpToY>);
}

}  // namespace tavik
