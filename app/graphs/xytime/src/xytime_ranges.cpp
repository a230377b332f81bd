// TTavikXyTime: the ranges and views a header change rewrites.

#include <algorithm>
#include <cmath>

#include "graphs/tavik_xytime.h"
#include "tavik/eng_format.h"
#include "tavik/range_entries.h"

namespace tavik::graphs {
namespace {

std::string TraceKey(int trace, const std::string& rest) { return "Trace" + std::to_string(trace) + ":" + rest; }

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
  if (markerOperationXY_ && n != 0) {
    // Zooming in down to a few points per division.
    int k = int(std::min(std::floor(std::log2(std::fabs(n))), 25.0));
    if (k >= 4) k -= 4;
    const double d = std::ldexp(1.0, std::max(k, 3));
    SetMenuRange(settings_, "Scale:XScale", kRangeMag, a.xScale / d, a.xScale);
    for (const char* key : {"Scale:XStart", "Scale:XCenter", "Scale:XStop"})
      SetMenuRangeStep(settings_, key, kRangeEng, a.xStart, a.xStart + a.xScale, a.xScale / n, a.xScale);
  } else {
    const double d = double(SpanDecade(a.xScale));
    SetMenuRange(settings_, "Scale:XScale", kRangeStp, a.xScale * 1e-6, a.xScale);
    SetMenuRangeStep(settings_, "Scale:XStart", kRangeEng, a.xStart - a.xScale, a.xStart + a.xScale, d * 1e-9, d);
    SetMenuRangeStep(settings_, "Scale:XCenter", kRangeEng, a.xStart - a.xScale / 2, a.xStart + 1.5 * a.xScale,
                     d * 1e-9, d);
    SetMenuRangeStep(settings_, "Scale:XStop", kRangeEng, a.xStart, a.xStart + 2 * a.xScale, d * 1e-9, d);
  }
  SetMenuEntry("Scale:XScale:_Unit_", a.xMiddleUnit.empty() ? a.xUnit : a.xMiddleUnit);
  for (const char* key : {"Scale:XStart:_Unit_", "Scale:XCenter:_Unit_", "Scale:XStop:_Unit_"})
    SetMenuEntry(key, a.xUnit);
  SetMenuRange(settings_, "Marker:DeltaX", kRangeEng, a.xStart - a.xScale, a.xStart + 2 * a.xScale);
  double extent = a.xScale, start = a.xStart;
  if (view_.areaXScaleRatio != 0) {
    extent = view_.areaXScaleRatio * a.xScale;
    start = a.xScale * view_.areaXStartRatio + a.xStart;
  }
  SetMenuValue("Scale:XScale", FloatToEng(extent));
  SetMenuValue("Scale:XStart", FloatToEng(start));
}

void TTavikXyTime::ApplyYChange() {
  const XyAxes& a = axes_;
  const double d = double(SpanDecade(a.yScale));
  SetMenuRange(settings_, "Scale:YScale", kRangeStp, a.yScale * 1e-6, 2 * a.yScale);
  SetMenuRangeStep(settings_, "Scale:YStart", kRangeEng, a.yStart - a.yScale, a.yStart + a.yScale, d * 1e-9, d);
  SetMenuRangeStep(settings_, "Scale:YCenter", kRangeEng, a.yStart - a.yScale / 2, a.yStart + 1.5 * a.yScale,
                   d * 1e-9, d);
  SetMenuRangeStep(settings_, "Scale:YStop", kRangeEng, a.yStart, a.yStart + 2 * a.yScale, d * 1e-9, d);
  SetMenuEntry("Scale:YScale:_Unit_", a.yMiddleUnit.empty() ? a.yUnit : a.yMiddleUnit);
  for (const char* key : {"Scale:YStart:_Unit_", "Scale:YCenter:_Unit_", "Scale:YStop:_Unit_"})
    SetMenuEntry(key, a.yUnit);
  SetMenuRange(settings_, "Marker:DeltaY", kRangeEng, a.yStart - a.yScale, a.yStart + 2 * a.yScale);
  double extent = a.yScale, start = a.yStart;
  if (view_.areaYScaleRatio != 0) {
    extent = view_.areaYScaleRatio * a.yScale;
    start = a.yScale * view_.areaYStartRatio + a.yStart;
  }
  SetMenuValue("Scale:YScale", FloatToEng(extent));
  SetMenuValue("Scale:YStart", FloatToEng(start));
}

}  // namespace tavik::graphs
