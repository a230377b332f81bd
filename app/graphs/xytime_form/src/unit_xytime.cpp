// TFormXyTime: graphs, glue and event handlers.

#include "graphs/unit_xytime.h"

#include <algorithm>
#include <vector>

#include "graphs/xytime_link.h"
#include "pyengine/variant_conversion.h"

namespace tavik {
namespace {

using graphs::TTavikGraph;
using graphs::TTavikXyTime;

// The glue table: one generated function a row, in this order.
enum Row {
  kChange, kChangeBufferSize, kChangeHeader, kChangeMenuRange, kChangeMenuValue, kDebugPrint, kDeltaTChange,
  kDraw, kDrawGrid, kDrawMarkerText, kDrawMask, kDrawReadout, kDrawTrigger, kDrawXLabel, kDrawYLabel,
  kEraseReadout, kEraseTrigger, kGetHeader, kGetData, kMarkerTChange, kSetMarkerTextColor, kUpdateMenu,
  kMarkedPointsChange, kMarkedPointsAdd,
};

std::vector<GlueEvent> GlueTable() {
  const std::vector<std::string> readout = {"Width", "Height", "EraseBitmapCanvas", "BitmapCanvas", "PaintBoxCanvas"};
  const std::vector<std::string> trigger = {"Width", "Height", "BitmapCanvas", "PaintBoxCanvas", "Offset"};
  const std::vector<std::string> bitmap = {"Width", "Height", "BitmapCanvas"};
  return {
      {"Change", {}, false},
      {"ChangeBufferSize", {"Trace"}, false},
      {"ChangeHeader", {"Trace", "ChangeTFlag", "ChangeXFlag", "ChangeYFlag"}, true},
      {"ChangeMenuRange", {}, false},
      {"ChangeMenuValue", {"Name", "Value"}, false},
      {"DebugPrint", {"msg"}, false},
      {"DeltaTChange", {"TUnit", "DeltaT"}, false},
      {"Draw", {"Valid", "Width", "Height", "BitmapCanvas"}, false},
      {"DrawGrid", bitmap, false},
      {"DrawMarkerText", {"type1", "T1", "X1", "Y1", "type2", "T2", "X2", "Y2"}, true},
      {"DrawMask", bitmap, false},
      {"DrawReadout", readout, false},
      {"DrawTrigger", trigger, false},
      {"DrawXLabel", {"XLeft", "XLeftLabel", "XRight", "XRightLabel"}, true},
      {"DrawYLabel", {"YBottom", "YBottomUnit", "YMiddle", "YMiddleUnit", "YTop", "YTopUnit"}, true},
      {"EraseReadout", readout, false},
      {"EraseTrigger", trigger, false},
      {"GetHeader", {"Trace", "Name"}, true},
      {"GetData", {"Trace", "DataX", "DataY", "Mask", "Attribute", "Symbol"}, true},
      {"MarkerTChange", {"Id", "ActiveMarker", "TUnit", "MarkerT"}, false},
      {"SetMarkerTextColor", {"markerTn", "colorStr"}, true},
      {"UpdateMenu", {}, false},
      {"MarkedPointsChange", {"index", "x", "y"}, false},
      {"MarkedPointsAdd", {"x", "y"}, false},
  };
}

pyengine::Variant ToVariant(PyObject* result) { return pyengine::ToVariant(result); }

// The arrays of a GetData call, filled with their presets: no point placed
// and every point masked.
struct DataArrays {
  explicit DataArrays(int dataNum)
      : x(size_t(std::max(0, dataNum)), 0.0), y(x.size(), 0.0), mask(x.size(), -1), attribute(x.size(), 0),
        symbol(graphs::MAX_SYMBOL_DATA_NUM, 0) {}
  std::vector<double> x, y;
  std::vector<int32_t> mask, attribute, symbol;
};

// Copies the arrays into the graph's buffers; the attribute and symbol
// words keep their bit patterns.
void CopyToTrace(const DataArrays& a, std::span<double> x, std::span<double> y, std::span<int32_t> mask,
                 std::span<uint32_t> attribute, std::span<uint32_t> symbol) {
  auto copyWords = [](const std::vector<int32_t>& from, std::span<uint32_t> to) {
    const size_t n = std::min(from.size(), to.size());
    for (size_t i = 0; i < n; ++i) to[i] = static_cast<uint32_t>(from[i]);
  };
  std::copy_n(a.x.begin(), std::min(a.x.size(), x.size()), x.begin());
  std::copy_n(a.y.begin(), std::min(a.y.size(), y.size()), y.begin());
  std::copy_n(a.mask.begin(), std::min(a.mask.size(), mask.size()), mask.begin());
  copyWords(a.attribute, attribute);
  copyWords(a.symbol, symbol);
}

}  // namespace

TFormXyTime::TFormXyTime(ShellServices& shell, const ui::LogicalPalette* palette)
    : TGraphViewFormOf(shell, palette, GlueTable(), graphs::XyTimeLinkRows(), "FormXyTime") {
  TavikXyTime1 = MakeFirstGraph();
}

TFormXyTime::~TFormXyTime() = default;

void TFormXyTime::BindEvents(TTavikXyTime& graph) {
  auto call = [this](Row row, const TTavikGraph& sender, std::vector<EventArgument> args,
                     const std::function<void(PyObject*)>& use = nullptr, bool arrays = false) {
    return CallEvent(row, sender, args, use, arrays);
  };
  auto notify = [call](Row row) {
    return [call, row](TTavikGraph& sender) { call(row, sender, {}); };
  };
  graph.OnChange = [notify](TTavikXyTime& g) { notify(kChange)(g); };
  graph.OnChangeMenuRange = [notify](TTavikXyTime& g) { notify(kChangeMenuRange)(g); };
  graph.OnUpdateMenu = notify(kUpdateMenu);
  graph.OnChangeBufferSize = [call](TTavikXyTime& g, int trace) { call(kChangeBufferSize, g, {int32_t(trace)}); };
  graph.OnChangeHeader = [call](TTavikXyTime& g, int trace, bool& t, bool& x, bool& y) {
    call(kChangeHeader, g, {int32_t(trace), int32_t(t), int32_t(x), int32_t(y)},
         [&](PyObject* result) { ReadChangeFlags(result, {&t, &x, &y}); });
  };
  graph.OnChangeMenuValue = [this, call](TTavikGraph& g, const std::string& name, const std::string& value) {
    LinkSetting(g, name, value);
    call(kChangeMenuValue, g, {name, value});
  };
  graph.OnDebugPrint = [call](TTavikGraph& g, const std::string& msg) { call(kDebugPrint, g, {msg}); };
  graph.OnDeltaTChange = [call](TTavikXyTime& g, const std::string& tUnit, double deltaT) {
    call(kDeltaTChange, g, {tUnit, deltaT});
  };
  graph.OnMarkerTChange = [call](TTavikXyTime& g, int id, int active, const std::string& tUnit, double markerT) {
    call(kMarkerTChange, g, {int32_t(id), int32_t(active), tUnit, markerT});
  };
  graph.OnDraw = [call](TTavikXyTime& g, const std::array<bool, 2>& valid, ui::TCanvas& bitmap) {
    std::vector<int32_t> flags(valid.size());
    std::transform(valid.begin(), valid.end(), flags.begin(), [](bool v) { return int32_t(v); });
    call(kDraw, g, {std::span<int32_t>(flags), CanvasWidth(bitmap), CanvasHeight(bitmap), &bitmap}, nullptr, true);
  };
  auto bitmapEvent = [call](Row row) {
    return [call, row](TTavikXyTime& g, ui::TCanvas& bitmap) {
      call(row, g, {CanvasWidth(bitmap), CanvasHeight(bitmap), &bitmap});
    };
  };
  graph.OnDrawGrid = bitmapEvent(kDrawGrid);
  graph.OnDrawMask = bitmapEvent(kDrawMask);
  graph.OnDrawMarkerText = [call](TTavikXyTime& g, const std::string& type1, std::string& t1, std::string& x1,
                                  std::string& y1, const std::string& type2, std::string& t2, std::string& x2,
                                  std::string& y2) {
    call(kDrawMarkerText, g, {type1, t1, x1, y1, type2, t2, x2, y2},
         [&](PyObject* result) { WriteTexts(result, {&t1, &x1, &y1, &t2, &x2, &y2}); });
  };
  auto readout = [call](Row row) {
    return [call, row](TTavikXyTime& g, ui::TCanvas& erase, ui::TCanvas& bitmap, ui::TPaintBox* box) {
      call(row, g, {CanvasWidth(bitmap), CanvasHeight(bitmap), &erase, &bitmap, &box->Canvas()});
    };
  };
  graph.OnEraseReadout = readout(kEraseReadout);
  graph.OnDrawReadout = readout(kDrawReadout);
  auto trigger = [call](Row row) {
    return [call, row](TTavikXyTime& g, ui::TCanvas& bitmap, ui::TPaintBox* box, int offset) {
      call(row, g, {CanvasWidth(bitmap), CanvasHeight(bitmap), &bitmap, &box->Canvas(), int32_t(offset)});
    };
  };
  graph.OnEraseTrigger = trigger(kEraseTrigger);
  graph.OnDrawTrigger = trigger(kDrawTrigger);
  graph.OnDrawXLabel = [call](TTavikXyTime& g, std::string& a, std::string& b, std::string& c, std::string& d) {
    call(kDrawXLabel, g, {a, b, c, d}, [&](PyObject* result) { WriteTexts(result, {&a, &b, &c, &d}); });
  };
  graph.OnDrawYLabel = [call](TTavikXyTime& g, std::string& a, std::string& b, std::string& c, std::string& d,
                              std::string& e, std::string& f) {
    call(kDrawYLabel, g, {a, b, c, d, e, f}, [&](PyObject* result) { WriteTexts(result, {&a, &b, &c, &d, &e, &f}); });
  };
  graph.OnGetHeader = [call](TTavikGraph& g, int trace, const std::string& name, std::string& value) {
    value.clear();
    call(kGetHeader, g, {int32_t(trace), name}, [&](PyObject* result) { value = ToVariant(result).AsString(); });
  };
  // The script fills arrays that start from the presets; after a normal
  // return they go into the trace's buffers, also when the result does not
  // convert (then Ret stays 1).
  graph.OnGetData = [call](TTavikXyTime& g, int trace, int dataNum, std::span<double> x, std::span<double> y,
                           std::span<int32_t> mask, std::span<uint32_t> attribute, std::span<uint32_t> symbol,
                           double& timeStamp, int& ret) {
    timeStamp = 0;
    ret = 1;
    DataArrays a(dataNum);
    if (a.x.size() > x.size() || a.x.size() > y.size() || a.x.size() > mask.size() || a.x.size() > attribute.size())
      return;
    const bool done = call(kGetData, g,
                           {int32_t(trace), std::span<double>(a.x), std::span<double>(a.y), std::span<int32_t>(a.mask),
                            std::span<int32_t>(a.attribute), std::span<int32_t>(a.symbol)},
                           [&](PyObject* result) { ReadPointResult(result, ret, timeStamp); }, true);
    if (done) CopyToTrace(a, x, y, mask, attribute, symbol);
  };
  graph.OnSetMarkerTextColor = [call](TTavikXyTime& g, int markerTn, std::string& colorStr) {
    call(kSetMarkerTextColor, g, {int32_t(markerTn), colorStr},
         [&](PyObject* result) { colorStr = ToVariant(result).AsString(); });
  };
  graph.OnMarkedPointsChange = [call](TTavikXyTime& g, int index, double x, double y) {
    call(kMarkedPointsChange, g, {int32_t(index), x, y});
  };
  graph.OnMarkedPointsAdd = [call](TTavikXyTime& g, double x, double y) { call(kMarkedPointsAdd, g, {x, y}); };
}

}  // namespace tavik
