// TFormWave: graphs, glue, event handlers and linking.

#include "graphs/unit_wave.h"

#include <algorithm>
#include <vector>

#include "forms/event_call.h"
#include "graphs/lux_bitmap.h"
#include "graphs/wave_link.h"
#include "pyengine/variant_conversion.h"
#include "scripting/data_module_python.h"
#include "tavik/text_helpers.h"

namespace tavik {
namespace {

using graphs::PointFetch;
using graphs::TTavikGraph;
using graphs::TTavikWave;

// The glue table: one generated function a row, in this order.
enum Row {
  kChange, kChangeBufferSize, kChangeHeader, kChangeMenuRange, kChangeMenuValue, kDebugPrint,
  kDeltaXChange, kDeltaZChange, kDraw, kDrawGrid, kDrawMarkerText, kDrawMask, kDrawReadout,
  kDrawTrigger, kDrawXLabel, kDrawYLabel, kEraseReadout, kEraseTrigger, kGetHeader, kGetMinMax,
  kGetPointsWithMask, kMarkerXChange, kMarkerZChange, kModifyPointsWithMask, kSetMarkerTextColor,
  kUpdateMenu, kMarkedPointsChange, kMarkedPointsAdd, kGetLuxBitmap,
};

const std::vector<std::string> kPointArgs = {"Trace", "Z", "p0", "p1", "MinMax", "PointNum",
                                             "Points", "DataMin", "DataMax", "Mask"};

std::vector<GlueEvent> GlueTable() {
  return {
      {"Change", {}, false},
      {"ChangeBufferSize", {}, false},
      {"ChangeHeader", {"ChangeXFlag", "ChangeYFlag", "ChangeZFlag"}, true},
      {"ChangeMenuRange", {}, false},
      {"ChangeMenuValue", {"Name", "Value"}, false},
      {"DebugPrint", {"msg"}, false},
      {"DeltaXChange", {"XUnit", "DeltaX"}, false},
      {"DeltaZChange", {"Z2"}, false},
      {"Draw", {"Valid1", "Valid2", "Width", "Height", "BitmapCanvas", "Points"}, false},
      {"DrawGrid", {"Width", "Height", "BitmapCanvas", "Points"}, false},
      {"DrawMarkerText", {"type1", "X1", "Y1", "type2", "X2", "Y2"}, true},
      {"DrawMask", {"Width", "Height", "BitmapCanvas", "Points"}, false},
      {"DrawReadout", {"Width", "Height", "EraseBitmapCanvas", "BitmapCanvas", "PaintBoxCanvas"}, false},
      {"DrawTrigger", {"Width", "Height", "BitmapCanvas", "PaintBoxCanvas", "Offset"}, false},
      {"DrawXLabel", {"XLeft", "XLeftLabel", "XRight", "XRightLabel"}, true},
      {"DrawYLabel", {"YBottom", "YBottomUnit", "YMiddle", "YMiddleUnit", "YTop", "YTopUnit"}, true},
      {"EraseReadout", {"Width", "Height", "EraseBitmapCanvas", "BitmapCanvas", "PaintBoxCanvas"}, false},
      {"EraseTrigger", {"Width", "Height", "BitmapCanvas", "PaintBoxCanvas", "Offset"}, false},
      {"GetHeader", {"Trace", "Name"}, true},
      {"GetMinMax", {"Trace", "Z", "n0", "n1"}, true},
      {"GetPointsWithMask", kPointArgs, true},
      {"MarkerXChange", {"Id", "ActiveMarker", "XUnit", "MarkerX"}, false},
      {"MarkerZChange", {"Z"}, false},
      {"ModifyPointsWithMask", kPointArgs, false},
      {"SetMarkerTextColor", {"markerXn", "colorStr"}, true},
      {"UpdateMenu", {}, false},
      {"MarkedPointsChange", {"index", "x", "y"}, false},
      {"MarkedPointsAdd", {"x", "y"}, false},
      {"GetLuxBitmap", {"Bitmap"}, true},
  };
}

pyengine::Variant ToVariant(PyObject* result) { return pyengine::ToVariant(result); }

double WithT(const TTavikWave& g, double x) {
  return SameText(g.Header().xUnit, "s") ? x + g.Header().t : x;
}

}  // namespace

TFormWave::TFormWave(ShellServices& shell, const ui::LogicalPalette* palette)
    : TGraphViewFormOf(shell, palette, GlueTable(), graphs::WaveLinkRows(), "FormWave") {
  TavikWave1 = MakeFirstGraph();
}

TFormWave::~TFormWave() = default;

void TFormWave::BindEvents(TTavikWave& graph) {
  auto call = [this](Row row, const TTavikGraph& sender, std::vector<EventArgument> args,
                     const std::function<void(PyObject*)>& use = nullptr, bool arrays = false) {
    return CallEvent(row, sender, args, use, arrays);
  };
  auto notify = [call](Row row) {
    return [call, row](TTavikGraph& sender) { call(row, sender, {}); };
  };
  graph.OnChange = [notify](TTavikWave& g) { notify(kChange)(g); };
  graph.OnChangeBufferSize = [notify](TTavikWave& g) { notify(kChangeBufferSize)(g); };
  graph.OnChangeMenuRange = [notify](TTavikWave& g) { notify(kChangeMenuRange)(g); };
  graph.OnUpdateMenu = notify(kUpdateMenu);
  graph.OnChangeHeader = [call](TTavikWave& g, bool& x, bool& y, bool& z) {
    call(kChangeHeader, g, {int32_t(x), int32_t(y), int32_t(z)},
         [&](PyObject* result) { ReadChangeFlags(result, x, y, z); });
  };
  graph.OnChangeMenuValue = [this, call](TTavikGraph& g, const std::string& name, const std::string& value) {
    LinkSetting(g, name, value);
    call(kChangeMenuValue, g, {name, value});
  };
  graph.OnDebugPrint = [call](TTavikGraph& g, const std::string& msg) { call(kDebugPrint, g, {msg}); };
  graph.OnDeltaXChange = [call](TTavikWave& g) {
    call(kDeltaXChange, g, {g.Header().xUnit, WithT(g, g.DeltaX())});
  };
  graph.OnDeltaZChange = [call](TTavikWave& g) { call(kDeltaZChange, g, {g.Header().z2}); };
  graph.OnMarkerZChange = [call](TTavikWave& g) { call(kMarkerZChange, g, {g.Header().z}); };
  graph.OnMarkerXChange = [call](TTavikWave& g, int id) {
    call(kMarkerXChange, g, {int32_t(id), int32_t(g.ActiveMarker()), g.Header().xUnit, WithT(g, g.MarkerX(id))});
  };
  auto trace = [call](TTavikWave& g, bool valid1, bool valid2, ui::TCanvas& bitmap,
                      std::span<const int32_t> points) {
    std::vector<int32_t> columns(points.begin(), points.end());
    columns.resize(size_t(std::max(0, CanvasWidth(bitmap))) + 1, 0);
    call(kDraw, g, {int32_t(valid1), int32_t(valid2), CanvasWidth(bitmap), CanvasHeight(bitmap), &bitmap,
                    std::span<int32_t>(columns)}, nullptr, true);
  };
  graph.OnDraw = trace;
  graph.OnRoll = trace;
  graph.OnBlock = trace;
  auto grid = [call](Row row) {
    return [call, row](TTavikWave& g, ui::TCanvas& bitmap, std::span<const int32_t> points) {
      std::vector<int32_t> columns(points.begin(), points.end());
      columns.resize(size_t(std::max(0, CanvasWidth(bitmap))) + 1, 0);
      call(row, g, {CanvasWidth(bitmap), CanvasHeight(bitmap), &bitmap, std::span<int32_t>(columns)}, nullptr, true);
    };
  };
  graph.OnDrawGrid = grid(kDrawGrid);
  graph.OnDrawMask = grid(kDrawMask);
  graph.OnDrawMarkerText = [call](TTavikWave& g, std::string& t1, std::string& x1, std::string& y1,
                                  std::string& t2, std::string& x2, std::string& y2) {
    call(kDrawMarkerText, g, {t1, x1, y1, t2, x2, y2},
         [&](PyObject* result) { WriteTexts(result, {&x1, &y1, &x2, &y2}); });
  };
  auto readout = [call](Row row) {
    return [call, row](TTavikWave& g, ui::TCanvas& erase, ui::TCanvas& bitmap, ui::TPaintBox* box) {
      call(row, g, {CanvasWidth(bitmap), CanvasHeight(bitmap), &erase, &bitmap, &box->Canvas()});
    };
  };
  graph.OnEraseReadout = readout(kEraseReadout);
  graph.OnDrawReadout = readout(kDrawReadout);
  auto trigger = [call](Row row) {
    return [call, row](TTavikWave& g, ui::TCanvas& bitmap, ui::TPaintBox* box, int offset) {
      call(row, g, {CanvasWidth(bitmap), CanvasHeight(bitmap), &bitmap, &box->Canvas(), int32_t(offset)});
    };
  };
  graph.OnEraseTrigger = trigger(kEraseTrigger);
  graph.OnDrawTrigger = trigger(kDrawTrigger);
  graph.OnDrawXLabel = [call](TTavikWave& g, std::string& a, std::string& b, std::string& c, std::string& d) {
    call(kDrawXLabel, g, {a, b, c, d}, [&](PyObject* result) { WriteTexts(result, {&a, &b, &c, &d}); });
  };
  graph.OnDrawYLabel = [call](TTavikWave& g, std::string& a, std::string& b, std::string& c,
                              std::string& d, std::string& e, std::string& f) {
    call(kDrawYLabel, g, {a, b, c, d, e, f},
         [&](PyObject* result) { WriteTexts(result, {&a, &b, &c, &d, &e, &f}); });
  };
  graph.OnGetHeader = [call](TTavikGraph& g, int trace, const std::string& name, std::string& value) {
    value.clear();
    call(kGetHeader, g, {int32_t(trace), name}, [&](PyObject* result) { value = ToVariant(result).AsString(); });
  };
  graph.OnGetMinMax = [this](TTavikWave& g, int trace, int z, int n0, int n1, int& nMin, int& nMax,
                             double& min, double& max) {
    CallMinMaxEvent(kGetMinMax, g, {int32_t(trace), int32_t(z), int32_t(n0), int32_t(n1)}, n0, nMin, nMax, min, max);
  };
  // The point events: the four arrays are copied in from the graph's buffers
  // and, after a normal return, DataMin, DataMax and Mask back into them.
  auto points = [this](Row row, TTavikWave& g, PointFetch& f, const std::function<void(PyObject*)>& use) {
    CallPointEvent(row, g, {int32_t(f.trace), int32_t(f.z), int32_t(f.p0), int32_t(f.p1), int32_t(f.minMax)}, f,
                   use);
  };
  graph.OnGetPointsWithMask = [points](TTavikWave& g, PointFetch& f, double& timeStamp, int& ret) {
    timeStamp = 0;
    ret = 1;
    // A result that does not convert is shown, but the arrays still count.
    points(kGetPointsWithMask, g, f, [&](PyObject* result) { ReadPointResult(result, ret, timeStamp); });
  };
  graph.OnModifyPointsWithMask = [points](TTavikWave& g, PointFetch& f) {
    points(kModifyPointsWithMask, g, f, nullptr);
  };
  graph.OnSetMarkerTextColor = [call](TTavikWave& g, int markerXn, std::string& colorStr) {
    call(kSetMarkerTextColor, g, {int32_t(markerXn), colorStr},
         [&](PyObject* result) { colorStr = ToVariant(result).AsString(); });
  };
  graph.OnMarkedPointsChange = [call](TTavikWave& g, int index, double x, double y) {
    call(kMarkedPointsChange, g, {int32_t(index), x, y});
  };
  graph.OnMarkedPointsAdd = [call](TTavikWave& g, double x, double y) { call(kMarkedPointsAdd, g, {x, y}); };
  graph.OnGetLuxBitmap = [call](TTavikWave& g, std::span<int32_t> cells, int& ret) {
    std::vector<int32_t> words(graphs::kLuxWords, 0);
    int32_t answer = 0;
    bool done = call(kGetLuxBitmap, g, {std::span<int32_t>(words)},
                     [&](PyObject* result) { answer = ToVariant(result).AsInteger(); }, true);
    if (!done) return;
    ret = answer;
    size_t count = (answer & 15) == 1 ? size_t(25176) : (answer & 15) == 2 ? words.size() : 0;
    count = std::min(count, cells.size());
    std::copy_n(words.begin(), count, cells.begin());
  };
}

}  // namespace tavik
