// measColor: the spectrogram views of the scripts.

#include "graphs/unit_color.h"
#include "shell/view_module.h"
#include "shell/view_modules.h"

namespace tavik {
namespace {

using Module = ViewModule<TFormColor>;
using graphs::TTavikColor;

// Display steps.
PyObject* Open(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Open", [](TTavikColor& graph) { graph.Open(); });
}
PyObject* Change(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Change", [](TTavikColor& graph) { graph.Change(); });
}
PyObject* Start(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Start", [](TTavikColor& graph) { graph.Start(); });
}
PyObject* Release(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Release", [](TTavikColor& graph) { graph.Release(); });
}
PyObject* Stop(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Stop", [](TTavikColor& graph) { graph.Stop(); });
}
PyObject* Roll(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Roll", [](TTavikColor& graph) { graph.Roll(); });
}
PyObject* Block(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Block", [](TTavikColor& graph) { graph.Block(); });
}
PyObject* Draw(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Draw", [](TTavikColor& graph) { graph.Draw(); });
}
PyObject* InvertTrigger(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:InvertTrigger", [](TTavikColor& graph) { graph.InvertTrigger(); });
}
PyObject* Redraw(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Redraw", [](TTavikColor& graph) { graph.Redraw(); });
}
PyObject* EndUpdate(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:EndUpdate", [](TTavikColor& graph) { graph.EndUpdate(); });
}
PyObject* DrawMarker(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:DrawMarker", [](TTavikColor& graph) { graph.DrawMarker(); });
}
PyObject* RedrawArea(PyObject* self, PyObject* args) {
  int handle = 0, z1 = 0, z2 = 0, x1 = 0, x2 = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "iiiii|i:RedrawArea", &handle, &z1, &z2, &x1, &x2, &graph)) return nullptr;
  return Module::ForEachGraph(self, handle, graph, "RedrawArea",
                              [&](TTavikColor& target, int) { target.RedrawArea(z1, z2, x1, x2); });
}

// Conversions: the graph's own results, passed unchanged.
PyObject* XnToXpOld(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:XnToXpOld",
                                 [](TTavikColor& g, int n) { return g.SnapshotCoords().XnToXpFree(n); });
}
PyObject* DataToC(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:DataToC", [](TTavikColor& g, double v) { return g.DataToC(v); });
}
PyObject* ZnToZpOld(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:ZnToZpOld", [](TTavikColor& g, int z) { return g.ZnToZpOld(z); });
}
PyObject* ZnToZp(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:ZnToZp", [](TTavikColor& g, int z) { return g.ZnToZp(z); });
}
PyObject* ZnToZpClip(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:ZnToZpClip", [](TTavikColor& g, int z) { return g.ZnToZpClip(z); });
}
PyObject* ZpToZn(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:ZpToZn", [](TTavikColor& g, int line) { return g.ZpToZn(line); });
}

}  // namespace

void FillMeasColorRows(ModuleRows& rows) {
  Module::FillCommonHead(rows);
  rows.Fill("SetNotesPixelAlign", GuiFunction<Module::SetNotesPixelAlign>);
  rows.Fill("DrawNotes", GuiFunction<Module::DrawNotes>);
  rows.Fill("SetMenuValue", GuiFunction<Module::SetMenuValue>);
  rows.Fill("GetMenuValue", GuiFunction<Module::GetMenuValue>);
  rows.Fill("GetProperty", GuiFunction<Module::GetProperty>);
  rows.Fill("GetBackgroundColor", GuiFunction<Module::GetBackgroundColor>, "GetBackgroundColory");
  rows.Fill("GetReason", GuiFunction<Module::GetReason>);
  rows.Fill("Open", GuiFunction<Open>);
  rows.Fill("Change", GuiFunction<Change>);
  rows.Fill("Start", GuiFunction<Start>);
  rows.Fill("Release", GuiFunction<Release>);
  rows.Fill("Stop", GuiFunction<Stop>);
  rows.Fill("Roll", GuiFunction<Roll>);
  rows.Fill("Block", GuiFunction<Block>);
  rows.Fill("Draw", GuiFunction<Draw>);
  rows.Fill("InvertTrigger", GuiFunction<InvertTrigger>);
  rows.Fill("Redraw", GuiFunction<Redraw>);
  rows.Fill("BeginUpdate", GuiFunction<Module::BeginUpdate>);
  rows.Fill("EndUpdate", GuiFunction<EndUpdate>);
  rows.Fill("DrawMarker", GuiFunction<DrawMarker>);
  rows.Fill("RedrawArea", GuiFunction<RedrawArea>);
  Module::FillValueIndexRows(rows);
  rows.Fill("XnToXpOld", GuiFunction<XnToXpOld>);
  Module::FillIndexPixelRows(rows);
  rows.Fill("DataToC", GuiFunction<DataToC>);
  rows.Fill("ZnToZpOld", GuiFunction<ZnToZpOld>);
  rows.Fill("ZnToZp", GuiFunction<ZnToZp>);
  rows.Fill("ZnToZpClip", GuiFunction<ZnToZpClip>);
  rows.Fill("ZpToZn", GuiFunction<ZpToZn>);
}

}  // namespace tavik
