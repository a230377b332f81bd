// TTavikXyTime: the ranges and views a header change rewrites.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "graphs/tavik_xytime.h"
#include "tavik/eng_format.h"
#include "tavik/range_entries.h"

namespace tavik::graphs {
namespace {

std::string TraceKey(int trace, const std::string& rest) { return "Trace" + std::to_string(trace) + ":" + rest; }

// "Scale:X..." or "Scale:Y...".
std::string AxisKey(bool y, const char* rest) { return std::string("Scale:") + (y ? "Y" : "X") + rest; }

}  // namespace

void TTavikXyTime::FillHeaderRanges(TMyStringList& settings) {
  ClearHeader();
  SetMenuRange(settings, "Scale:XScale", kRangeStp, 0, 0);
  SetMenuRange(settings, "Scale:YScale", kRangeStp, 0, 0);
  for (const char* key :
       {"Scale:XStart", "Scale:XCenter", "Scale:XStop", "Scale:YStart", "Scale:YCenter", "Scale:YStop"})
    SetMenuRange(settings, key, kRangeEng, 0, 0);
  for (int t = 1; t <= 2; ++t)
    for (int m = 1; m <= 2; ++m)
      SetMenuRange(settings, TraceKey(t, "Marker" + std::to_string(m) + ":T"), kRangeEng, 0, 0);
}

void TTavikXyTime::ApplyTChange(int trace) {
  AllocTraceBuffers(trace);
  const XyTrace& t = Trace(trace);
  const double step = markerOperationXY_ ? t.tStep : (t.tNum == 0 ? 0 : t.tScale / t.tNum);
  for (int m = 1; m <= 2; ++m)
    SetMenuRangeStep(settings_, TraceKey(trace, "Marker" + std::to_string(m) + ":T"), kRangeEng, t.tStart,
                     t.tStart + t.tScale, step, t.tScale);
  SetMenuEntry(TraceKey(trace, "Marker1:T:_Unit_"), t.tUnit);
  const std::string shown = FloatToEng(std::max(t.tScale * 0.001, step));
  for (const char* key : {"Marker1:T:_Step_", "Marker1:T:_Scroll_", "Marker:DeltaT:_Step_", "Marker:DeltaT:_Scroll_"})
    SetMenuEntry(TraceKey(trace, key), shown);
  // Both markers back at their places relative to their traces' extents.
  for (int m = 1; m <= 2; ++m) {
    const size_t k = size_t(m - 1);
    const double markerT = Trace(markerTrace_[k]).tScale * markerRelT_[k];
    if (markerOperationXY_) {
      markerT_[k] = markerT;
    } else {
      SetMenuValue("Link:Marker" + std::to_string(m) + ":T", FloatToEng(markerT));
    }
  }
  if (markerOperationXY_) {
    for (int m = 1; m <= 2; ++m) SetMenuEntry(TraceKey(markerTrace_[size_t(m - 1)], "Marker:T"), "");
    SetMenuEntry("Marker:T", "");
  }
}

void TTavikXyTime::ApplyXChange(int trace) {
  const XyTrace& t = Trace(trace);
  const XyAxes& a = axes_;
  const double n = t.tStep != 0 ? std::nearbyint(t.tScale / t.tStep) : 0;
  if (!markerOperationXY_ || n == 0) {
    WriteAxisRanges(false, 1);
    return;
  }
  // XY mode zooms in down to a few points per division and keeps the
  // view inside the data.
  int k = int(std::min(std::floor(std::log2(std::fabs(n))), 25.0));
  if (k >= 4) k -= 4;
  const double d = std::ldexp(1.0, std::max(k, 3));
  SetMenuRange(settings_, "Scale:XScale", kRangeMag, a.xScale / d, a.xScale);
  for (const char* key : {"Scale:XStart", "Scale:XCenter", "Scale:XStop"})
    SetMenuRangeStep(settings_, key, kRangeEng, a.xStart, a.xStart + a.xScale, a.xScale / n, a.xScale);
  WriteAxisUnits(false);
  ReapplyView(false);
}

void TTavikXyTime::ApplyYChange() { WriteAxisRanges(true, 2); }

void TTavikXyTime::WriteAxisRanges(bool y, double scaleMax) {
  const double start = y ? axes_.yStart : axes_.xStart, scale = y ? axes_.yScale : axes_.xScale;
  const double d = double(SpanDecade(scale));
  SetMenuRange(settings_, AxisKey(y, "Scale"), kRangeStp, scale * 1e-6, scaleMax * scale);
  // Start, centre and stop each over three extents.
  const std::tuple<const char*, double, double> bands[] = {
      {"Start", -1, 1}, {"Center", -0.5, 1.5}, {"Stop", 0, 2}};
  for (const auto& [rest, low, high] : bands)
    SetMenuRangeStep(settings_, AxisKey(y, rest), kRangeEng, start + low * scale, start + high * scale, d * 1e-9, d);
  WriteAxisUnits(y);
  ReapplyView(y);
}

void TTavikXyTime::WriteAxisUnits(bool y) {
  const std::string& unit = y ? axes_.yUnit : axes_.xUnit;
  const std::string& middle = y ? axes_.yMiddleUnit : axes_.xMiddleUnit;
  SetMenuEntry(AxisKey(y, "Scale:_Unit_"), middle.empty() ? unit : middle);
  for (const char* rest : {"Start:_Unit_", "Center:_Unit_", "Stop:_Unit_"}) SetMenuEntry(AxisKey(y, rest), unit);
  const double start = y ? axes_.yStart : axes_.xStart, scale = y ? axes_.yScale : axes_.xScale;
  SetMenuRange(settings_, y ? "Marker:DeltaY" : "Marker:DeltaX", kRangeEng, start - scale, start + 2 * scale);
}

void TTavikXyTime::ReapplyView(bool y) {
  const double start = y ? axes_.yStart : axes_.xStart, scale = y ? axes_.yScale : axes_.xScale;
  const double scaleRatio = y ? view_.areaYScaleRatio : view_.areaXScaleRatio;
  const double startRatio = y ? view_.areaYStartRatio : view_.areaXStartRatio;
  double extent = scale, from = start;
  if (scaleRatio != 0) {
    extent = scaleRatio * scale;
    from = scale * startRatio + start;
  }
  SetMenuValue(AxisKey(y, "Scale"), FloatToEng(extent));
  SetMenuValue(AxisKey(y, "Start"), FloatToEng(from));
}

}  // namespace tavik::graphs
