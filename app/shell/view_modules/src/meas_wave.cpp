// measWave: the waveform and spectrum views of the scripts.

#include <utility>
#include <vector>

#include "graphs/unit_wave.h"
#include "shell/view_module.h"
#include "shell/view_modules.h"

namespace tavik {
namespace {

using Module = ViewModule<TFormWave>;
using graphs::TTavikWave;

PyObject* GetProperty(PyObject* self, PyObject* args) {
  return Module::Reading(self, args, "i|i:GetProperty", [](TTavikWave& graph) {
    std::vector<std::pair<const char*, graphs::PropertyValue>> entries;
    for (const char* name : TTavikWave::PropertyNames()) entries.emplace_back(name, *graph.GetProperty(name));
    return PropertyDictionary(entries);
  });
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
  rows.Fill("GetTraceColor", GuiFunction<Module::GetTraceColor>);
  rows.Fill("GetTrace2Color", GuiFunction<Module::GetTrace2Color>);
  rows.Fill("GetReason", GuiFunction<Module::GetReason>);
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
  rows.Fill("BeginUpdate", GuiFunction<Module::BeginUpdate>);
  rows.Fill("EndUpdate", GuiFunction<EndUpdate>);
  rows.Fill("DrawMarker", GuiFunction<DrawMarker>);
  rows.Fill("DrawTrigger", GuiFunction<DrawTrigger>);
  rows.Fill("ZeroXToXnFree", GuiFunction<ZeroXToXnFree>);
  rows.Fill("ZeroXToXn", GuiFunction<ZeroXToXn>);
  rows.Fill("ZeroXnToX", GuiFunction<ZeroXnToX>);
  Module::FillValueIndexRows(rows);
  Module::FillIndexPixelRows(rows);
  rows.Fill("YToYp", GuiFunction<YToYp>);
  rows.Fill("YpToY", GuiFunction<YpToY>);
}

}  // namespace tavik
