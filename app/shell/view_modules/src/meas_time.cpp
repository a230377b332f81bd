// measTime: the time views of the scripts, whose bound script draws the
// trajectory of trace 1 against trace 2 into the graph's picture.

#include "graphs/unit_time.h"
#include "shell/view_module.h"
#include "shell/view_modules.h"

namespace tavik {
namespace {

using Module = ViewModule<TFormTime>;
using graphs::TTavikTime;

// Display steps; the flag of the flagged ones is read once and handed to
// every graph of the walk.
PyObject* Open(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Open", [](TTavikTime& graph) { graph.Open(); });
}
PyObject* Change(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(
      self, args, "i|ii:Change", [](TTavikTime& graph, bool flag) { graph.Change(flag); }, 0);
}
PyObject* Start(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Start", [](TTavikTime& graph) { graph.Start(); });
}
PyObject* Stop(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Stop", [](TTavikTime& graph) { graph.Stop(); });
}
PyObject* Roll(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:Roll", [](TTavikTime& graph, bool flag) { graph.Roll(flag); });
}
PyObject* Block(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:Block", [](TTavikTime& graph) { graph.Block(); });
}
PyObject* BlockDraw(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:BlockDraw",
                             [](TTavikTime& graph, bool flag) { graph.BlockDraw(flag); });
}
PyObject* Draw(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:Draw", [](TTavikTime& graph, bool flag) { graph.Draw(flag); });
}
PyObject* Redraw(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:Redraw", [](TTavikTime& graph, bool flag) { graph.Redraw(flag); });
}
PyObject* EndUpdate(PyObject* self, PyObject* args) {
  return Module::ActWithFlag(self, args, "i|ii:EndUpdate",
                             [](TTavikTime& graph, bool flag) { graph.EndUpdate(flag); });
}
PyObject* DrawMarker(PyObject* self, PyObject* args) {
  return Module::ActOnGraphs(self, args, "i|i:DrawMarker", [](TTavikTime& graph) { graph.DrawMarker(); });
}

// Conversions: the graph's own results, passed unchanged.
PyObject* TToTnFree(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:TToTnFree", [](TTavikTime& g, double t) { return g.TToTnFree(t); });
}
PyObject* TToTn(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:TToTn", [](TTavikTime& g, double t) { return g.TToTn(t); });
}
PyObject* TnToT(PyObject* self, PyObject* args) {
  return Module::Conversion<int>(self, args, "ii|i:TnToT", [](TTavikTime& g, int n) { return g.TnToT(n); });
}
PyObject* XToXp(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:XToXp", [](TTavikTime& g, double x) { return g.XToXp(x); });
}
PyObject* YToYp(PyObject* self, PyObject* args) {
  return Module::Conversion<double>(self, args, "id|i:YToYp", [](TTavikTime& g, double y) { return g.YToYp(y); });
}

}  // namespace

void FillMeasTimeRows(ModuleRows& rows) {
  Module::FillCommonHead(rows);
  rows.Fill("SetNotesPixelAlign", GuiFunction<Module::SetNotesPixelAlign>);
  rows.Fill("DrawNotes", GuiFunction<Module::DrawNotes>);
  rows.Fill("SetMenuValue", GuiFunction<Module::SetMenuValueOnEveryGraph>);
  rows.Fill("GetMenuValue", GuiFunction<Module::GetMenuValue>);
  rows.Fill("GetProperty", GuiFunction<Module::GetProperty>);
  rows.Fill("GetBackgroundColor", GuiFunction<Module::GetBackgroundColor>, "GetBackgroundColory");
  rows.Fill("GetTraceColor", GuiFunction<Module::GetTraceColor>, "GetTraceColory");
  rows.Fill("GetTrace2Color", GuiFunction<Module::GetTrace2Color>, "GetTrace2Colory");
  rows.Fill("GetReason", GuiFunction<Module::GetReason>);
  rows.Fill("Open", GuiFunction<Open>);
  rows.Fill("Change", GuiFunction<Change>);
  rows.Fill("Start", GuiFunction<Start>);
  rows.Fill("Stop", GuiFunction<Stop>);
  rows.Fill("Roll", GuiFunction<Roll>);
  rows.Fill("Block", GuiFunction<Block>);
  rows.Fill("BlockDraw", GuiFunction<BlockDraw>);
  rows.Fill("Draw", GuiFunction<Draw>);
  rows.Fill("Redraw", GuiFunction<Redraw>);
  rows.Fill("BeginUpdate", GuiFunction<Module::BeginUpdate>);
  rows.Fill("EndUpdate", GuiFunction<EndUpdate>);
  rows.Fill("DrawMarker", GuiFunction<DrawMarker>);
  rows.Fill("TToTnFree", GuiFunction<TToTnFree>);
  rows.Fill("TToTn", GuiFunction<TToTn>);
  rows.Fill("TnToT", GuiFunction<TnToT>);
  rows.Fill("XToXp", GuiFunction<XToXp>);
  rows.Fill("YToYp", GuiFunction<YToYp>);
}

}  // namespace tavik
