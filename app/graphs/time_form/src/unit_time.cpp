// TFormTime: glue, event handlers and linking.

#include "graphs/unit_time.h"

#include <vector>

#include "pyengine/variant_conversion.h"

namespace tavik {
namespace {

using graphs::TTavikGraph;
using graphs::TTavikTime;

// The glue table: one generated function a row, in this order.
enum Row {
  kChange, kChangeBufferSize, kChangeHeader, kChangeMenuRange, kChangeMenuValue, kDeltaTChange, kDraw,
  kDrawMarkerText, kDrawMask, kDrawReadout, kDrawXLabel, kDrawYLabel, kEraseReadout, kGetHeader, kGetMinMax,
  kMarkerTChange, kMarkerZChange, kSetMarkerTextColor, kUpdateMenu, kSetMarkerPosition,
};

const std::vector<std::string> kBitmapArgs = {"Width", "Height", "BitmapCanvas"};
const std::vector<std::string> kReadoutArgs = {"Width", "Height", "EraseBitmapCanvas", "BitmapCanvas",
                                               "PaintBoxCanvas"};

std::vector<GlueEvent> GlueTable() {
  return {
      {"Change", {}, false},
      {"ChangeBufferSize", {}, false},
      {"ChangeHeader", {"ChangeTFlag", "ChangeXFlag", "ChangeYFlag", "ChangeZFlag"}, true},
      {"ChangeMenuRange", {}, false},
      {"ChangeMenuValue", {"Name", "Value"}, false},
      {"DeltaTChange", {"TUnit", "DeltaT"}, false},
      {"Draw", kBitmapArgs, false},
      {"DrawMarkerText", {"type1", "T1", "X1", "Y1", "type2", "T2", "X2", "Y2"}, true},
      {"DrawMask", kBitmapArgs, false},
      {"DrawReadout", kReadoutArgs, false},
      {"DrawXLabel", {"XLeft", "XLeftLabel", "XRight", "XRightLabel"}, true},
      {"DrawYLabel", {"YBottom", "YBottomUnit", "YMiddle", "YMiddleUnit", "YTop", "YTopUnit"}, true},
      {"EraseReadout", kReadoutArgs, false},
      {"GetHeader", {"Trace", "Name"}, true},
      {"GetMinMax", {"Trace", "Z", "n0", "n1"}, true},
      {"MarkerTChange", {"Id", "ActiveMarker", "TUnit", "MarkerT"}, false},
      {"MarkerZChange", {"Z"}, false},
      {"SetMarkerTextColor", {"markerTn", "colorStr"}, true},
      {"UpdateMenu", {}, false},
      {"SetMarkerPosition", {"X", "Y"}, false},
  };
}

bool SameTimeAxis(const TTavikTime& a, const TTavikTime& b) {
  return a.Time().tScale == b.Time().tScale && a.Time().tStart == b.Time().tStart;
}

}  // namespace

std::vector<LinkRow> TimeLinkRows() {
  return {
      {{"Marker1", "Marker2", "Marker:DeltaMarker"}, nullptr, ""},
      {{"Marker1:T", "Marker2:T"}, Between<TTavikTime>(SameTimeAxis), "Link:"},
  };
}

TFormTime::TFormTime(ShellServices& shell, const ui::LogicalPalette* palette)
    : TGraphViewFormOf(shell, palette, GlueTable(), TimeLinkRows(), "FormTime") {
  TavikTime1 = MakeFirstGraph();
}

TFormTime::~TFormTime() = default;

void TFormTime::BindEvents(TTavikTime& graph) {
  auto call = [this](Row row, const TTavikGraph& sender, std::vector<EventArgument> args,
                     const std::function<void(PyObject*)>& use = nullptr) {
    return CallEvent(row, sender, args, use);
  };
  auto notify = [call](Row row) {
    return [call, row](TTavikTime& sender) { call(row, sender, {}); };
  };
  graph.OnChange = notify(kChange);
  graph.OnChangeBufferSize = notify(kChangeBufferSize);
  graph.OnChangeMenuRange = notify(kChangeMenuRange);
  graph.OnUpdateMenu = [call](TTavikGraph& g) { call(kUpdateMenu, g, {}); };
  graph.OnChangeHeader = [call](TTavikTime& g, bool& t, bool& x, bool& y, bool& z) {
    call(kChangeHeader, g, {int32_t(t), int32_t(x), int32_t(y), int32_t(z)},
         [&](PyObject* result) { ReadChangeFlags(result, {&t, &x, &y, &z}); });
  };
  graph.OnChangeMenuValue = [this, call](TTavikGraph& g, const std::string& name, const std::string& value) {
    LinkSetting(g, name, value);
    call(kChangeMenuValue, g, {name, value});
  };
  graph.OnDeltaTChange = [call](TTavikTime& g) { call(kDeltaTChange, g, {g.Time().tUnit, g.GetMarkerT(3)}); };
  graph.OnMarkerTChange = [call](TTavikTime& g, int id) {
    call(kMarkerTChange, g, {int32_t(id), int32_t(g.ActiveMarker()), g.Time().tUnit, g.GetMarkerT(id)});
  };
  graph.OnMarkerZChange = [call](TTavikTime& g) { call(kMarkerZChange, g, {g.Z()}); };
  auto bitmap = [call](Row row) {
    return [call, row](TTavikTime& g, ui::TCanvas& canvas) {
      call(row, g, {CanvasWidth(canvas), CanvasHeight(canvas), &canvas});
    };
  };
  graph.OnDraw = bitmap(kDraw);
  graph.OnRoll = bitmap(kDraw);
  graph.OnBlock = bitmap(kDraw);
  graph.OnDrawMask = bitmap(kDrawMask);
  auto readout = [call](Row row) {
    return [call, row](TTavikTime& g, ui::TCanvas& erase, ui::TCanvas& bitmap, ui::TPaintBox& box) {
      call(row, g, {CanvasWidth(bitmap), CanvasHeight(bitmap), &erase, &bitmap, &box.Canvas()});
    };
  };
  graph.OnEraseReadout = readout(kEraseReadout);
  graph.OnDrawReadout = readout(kDrawReadout);
  graph.OnDrawMarkerText = [call](TTavikTime& g, const std::string& type1, std::string& t1, std::string& x1,
                                  std::string& y1, const std::string& type2, std::string& t2, std::string& x2,
                                  std::string& y2) {
    call(kDrawMarkerText, g, {type1, t1, x1, y1, type2, t2, x2, y2},
         [&](PyObject* result) { WriteTexts(result, {&t1, &x1, &y1, &t2, &x2, &y2}); });
  };
  graph.OnDrawXLabel = [call](TTavikTime& g, std::string& a, std::string& b, std::string& c, std::string& d) {
    call(kDrawXLabel, g, {a, b, c, d}, [&](PyObject* result) { WriteTexts(result, {&a, &b, &c, &d}); });
  };
  graph.OnDrawYLabel = [call](TTavikTime& g, std::string& a, std::string& b, std::string& c, std::string& d,
                              std::string& e, std::string& f) {
    call(kDrawYLabel, g, {a, b, c, d, e, f},
         [&](PyObject* result) { WriteTexts(result, {&a, &b, &c, &d, &e, &f}); });
  };
  graph.OnGetHeader = [call](TTavikGraph& g, int trace, const std::string& name, std::string& value) {
    value.clear();
    call(kGetHeader, g, {int32_t(trace), name},
         [&](PyObject* result) { value = pyengine::ToVariant(result).AsString(); });
  };
  graph.OnGetMinMax = [this](TTavikTime& g, int trace, int z, int n0, int n1, int& nMin, int& nMax, double& min,
                             double& max) {
    CallMinMaxEvent(kGetMinMax, g, {int32_t(trace), int32_t(z), int32_t(n0), int32_t(n1)}, n0, nMin, nMax, min, max);
  };
  graph.OnSetMarkerTextColor = [call](TTavikTime& g, int markerTn, std::string& colorStr) {
    call(kSetMarkerTextColor, g, {int32_t(markerTn), colorStr},
         [&](PyObject* result) { colorStr = pyengine::ToVariant(result).AsString(); });
  };
  graph.OnSetMarkerPosition = [call](TTavikTime& g, int x, int y) {
    call(kSetMarkerPosition, g, {int32_t(x), int32_t(y)});
  };
}

}  // namespace tavik
