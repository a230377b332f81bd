// TFormColor: graphs, glue, event handlers and the mouse wheel.

#include "graphs/unit_color.h"

#include <QWheelEvent>

#include <algorithm>
#include <vector>

#include "graphs/color_link.h"
#include "pyengine/variant_conversion.h"
#include "tavik/text_helpers.h"

namespace tavik {
namespace {

using graphs::PointFetch;
using graphs::TTavikColor;
using graphs::TTavikGraph;

// The glue table: one generated function a row, in this order.
enum Row {
  kChange, kChangeBufferSize, kChangeHeader, kChangeMenuRange, kChangeMenuValue, kDeltaXChange,
  kDeltaZChange, kDraw, kDrawDeltaMark, kDrawMarkerMark, kDrawMarkerText, kDrawReadout, kDrawXLabel,
  kDrawYLabel, kDrawZLabel, kEraseReadout, kGetHeader, kGetMinMax, kGetPointsWithMask, kMarkerXChange,
  kMarkerZChange, kSetMarkerTextColor, kUpdateMenu, kBlockWarningMessage,
};

std::vector<GlueEvent> GlueTable() {
  return {
      {"Change", {}, false},
      {"ChangeBufferSize", {}, false},
      {"ChangeHeader", {"ChangeXFlag", "ChangeYFlag", "ChangeZFlag"}, true},
      {"ChangeMenuRange", {}, false},
      {"ChangeMenuValue", {"Name", "Value"}, false},
      {"DeltaXChange", {"XUnit", "DeltaX"}, false},
      {"DeltaZChange", {"DeltaZ", "DeltaT"}, false},
      {"Draw", {"Width", "Height", "BitmapCanvas", "Points"}, false},
      {"DrawDeltaMark", {"Width", "Height", "PaintBoxCanvas", "X", "Y"}, true},
      {"DrawMarkerMark", {"Width", "Height", "PaintBoxCanvas", "X", "Y"}, true},
      {"DrawMarkerText", {"type1", "X1", "Y1", "Z1", "type2", "X2", "Y2", "Z2"}, true},
      {"DrawReadout", {"Width", "Height", "EraseBitmapCanvas", "PaintBoxCanvas"}, false},
      {"DrawXLabel", {"XLeft", "XLeftLabel", "XRight", "XRightLabel"}, true},
      {"DrawYLabel", {"YBottom", "YBottomUnit", "YTop", "YTopUnit"}, true},
      {"DrawZLabel", {"ZBottom", "ZBottomUnit", "ZTop", "ZTopUnit"}, true},
      {"EraseReadout", {"Width", "Height", "EraseBitmapCanvas", "PaintBoxCanvas"}, false},
      {"GetHeader", {"Name"}, true},
      {"GetMinMax", {"Z", "n0", "n1"}, true},
      {"GetPointsWithMask", {"Z", "p0", "p1", "MinMax", "PointNum", "Points", "DataMin", "DataMax", "Mask"}, true},
      {"MarkerXChange", {"Id", "ActiveMarker", "XUnit", "MarkerX"}, false},
      {"MarkerZChange", {"Id", "ActiveMarker", "MarkerZ", "MarkerT"}, false},
      {"SetMarkerTextColor", {"markerZ", "markerXn", "colorStr"}, true},
      {"UpdateMenu", {}, false},
      {"BlockWarningMessage", {"msg"}, false},
  };
}

pyengine::Variant ToVariant(PyObject* result) { return pyengine::ToVariant(result); }

}  // namespace

TFormColor::TFormColor(ShellServices& shell, const ui::LogicalPalette* palette)
    : TGraphViewFormOf(shell, palette, GlueTable(), graphs::ColorLinkRows(), "FormColor") {
  TavikColor1 = MakeFirstGraph();
}

TFormColor::~TFormColor() = default;

void TFormColor::wheelEvent(QWheelEvent* event) {
  bool handled = false;
  TavikColor1->GraphMouseWheel(event->angleDelta().y(), handled);
  event->setAccepted(handled);
}

void TFormColor::BindEvents(TTavikColor& graph) {
  auto call = [this](Row row, const TTavikGraph& sender, std::vector<EventArgument> args,
                     const std::function<void(PyObject*)>& use = nullptr, bool arrays = false) {
    return CallEvent(row, sender, args, use, arrays);
  };
  auto notify = [call](Row row) {
    return [call, row](TTavikColor& sender) { call(row, sender, {}); };
  };
  graph.OnChange = notify(kChange);
  graph.OnChangeBufferSize = notify(kChangeBufferSize);
  graph.OnChangeMenuRange = notify(kChangeMenuRange);
  graph.OnUpdateMenu = [call](TTavikGraph& g) { call(kUpdateMenu, g, {}); };
  graph.OnChangeHeader = [call](TTavikColor& g, bool& x, bool& y, bool& z) {
    call(kChangeHeader, g, {int32_t(x), int32_t(y), int32_t(z)},
         [&](PyObject* result) { ReadChangeFlags(result, x, y, z); });
  };
  graph.OnChangeMenuValue = [this, call](TTavikGraph& g, const std::string& name, const std::string& value) {
    LinkSetting(g, name, value);
    call(kChangeMenuValue, g, {name, value});
  };
  graph.OnDeltaXChange = [call](TTavikColor& g) { call(kDeltaXChange, g, {g.Header().xUnit, g.DeltaX()}); };
  graph.OnDeltaZChange = [call](TTavikColor& g) { call(kDeltaZChange, g, {g.DeltaZ(), g.DeltaT()}); };
  graph.OnMarkerXChange = [call](TTavikColor& g, int id) {
    call(kMarkerXChange, g, {int32_t(id), int32_t(g.ActiveMarker()), g.Header().xUnit, g.GetMarkerX(id)});
  };
  graph.OnMarkerZChange = [call](TTavikColor& g, int id) {
    call(kMarkerZChange, g, {int32_t(id), int32_t(g.ActiveMarker()), g.GetMarkerZ(id), g.GetMarkerT(id)});
  };
  graph.OnDraw = [call](TTavikColor& g, ui::TCanvas& bitmap, std::span<const int32_t> points) {
    std::vector<int32_t> columns(points.begin(), points.end());
    columns.resize(size_t(std::max(0, CanvasWidth(bitmap))) + 1, 0);
    call(kDraw, g, {CanvasWidth(bitmap), CanvasHeight(bitmap), &bitmap, std::span<int32_t>(columns)}, nullptr, true);
  };
  graph.OnDrawMarkerText = [call](TTavikColor& g, std::string& t1, std::string& x1, std::string& y1, std::string& z1,
                                  std::string& t2, std::string& x2, std::string& y2, std::string& z2) {
    call(kDrawMarkerText, g, {t1, x1, y1, z1, t2, x2, y2, z2},
         [&](PyObject* result) { WriteTexts(result, {&x1, &y1, &z1, &x2, &y2, &z2}); });
  };
  auto readout = [call](Row row) {
    return [call, row](TTavikColor& g, ui::TCanvas& erase, ui::TPaintBox* box) {
      call(row, g, {CanvasWidth(erase), CanvasHeight(erase), &erase, &box->Canvas()});
    };
  };
  auto mark = [call](Row row) {
    return [call, row](TTavikColor& g, int width, int height, ui::TCanvas& canvas, int& x, int& y) {
      call(row, g, {int32_t(width), int32_t(height), &canvas, int32_t(x), int32_t(y)}, [&](PyObject* result) {
        pyengine::Variant v = ToVariant(result);
        x = v.Item(0).AsInteger();
        y = v.Item(1).AsInteger();
      });
    };
  };
  graph.OnDrawMarkerMark = mark(kDrawMarkerMark);
  graph.OnDrawDeltaMark = mark(kDrawDeltaMark);
  graph.OnEraseReadout = readout(kEraseReadout);
  graph.OnDrawReadout = readout(kDrawReadout);
  auto labels = [call](Row row) {
    return [call, row](TTavikColor& g, std::string& a, std::string& b, std::string& c, std::string& d) {
      call(row, g, {a, b, c, d}, [&](PyObject* result) { WriteTexts(result, {&a, &b, &c, &d}); });
    };
  };
  graph.OnDrawXLabel = labels(kDrawXLabel);
  graph.OnDrawYLabel = labels(kDrawYLabel);
  graph.OnDrawZLabel = labels(kDrawZLabel);
  graph.OnGetHeader = [call](TTavikGraph& g, int, const std::string& name, std::string& value) {
    value.clear();
    call(kGetHeader, g, {name}, [&](PyObject* result) { value = ToVariant(result).AsString(); });
  };
  graph.OnGetMinMax = [this](TTavikColor& g, int z, int n0, int n1, int& nMin, int& nMax, double& min, double& max) {
    CallMinMaxEvent(kGetMinMax, g, {int32_t(z), int32_t(n0), int32_t(n1)}, n0, nMin, nMax, min, max);
  };
  graph.OnGetPointsWithMask = [this](TTavikColor& g, PointFetch& f, double& timeStamp, int& ret) {
    timeStamp = 0;
    ret = 1;
    CallPointEvent(kGetPointsWithMask, g, {int32_t(f.z), int32_t(f.p0), int32_t(f.p1), int32_t(f.minMax)}, f,
                   [&](PyObject* result) { ReadPointResult(result, ret, timeStamp); });
  };
  graph.OnSetMarkerTextColor = [call](TTavikColor& g, int z, int xn, std::string& colorStr) {
    call(kSetMarkerTextColor, g, {int32_t(z), int32_t(xn), colorStr},
         [&](PyObject* result) { colorStr = ToVariant(result).AsString(); });
  };
  graph.OnBlockWarningMessage = [call](TTavikColor& g, const std::string& msg) {
    call(kBlockWarningMessage, g, {msg});
  };
}

}  // namespace tavik
