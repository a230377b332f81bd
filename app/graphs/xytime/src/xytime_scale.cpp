// TTavikXyTime: the scale keys. The shown X and Y ranges (the area) move
// inside the header's ranges; in XY mode X stays within the data and a
// new X extent zooms about the active marker.

#include <algorithm>
#include <cmath>

#include "graphs/auto_y_scale.h"
#include "graphs/tavik_xytime.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/peak_search.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

double Eng(const std::string& value, double defaultValue) { return double(EngToFloatDef(value, defaultValue)); }

// "Scale:X..." or "Scale:Y..." from the axis and the rest of the key.
std::string AxisKey(bool y, const char* rest) { return std::string("Scale:") + (y ? "Y" : "X") + rest; }

bool IsYKey(const std::string& key) { return key.size() > 6 && (key[6] == 'Y' || key[6] == 'y'); }

}  // namespace

void TTavikXyTime::WriteStepDefaults(bool y) {
  const std::string text = FloatToEng((y ? view_.areaYScale : view_.areaXScale) * 0.001);
  for (const char* rest : {"Start", "Center", "Stop"}) {
    SetMenuEntry(AxisKey(y, rest) + ":_Step_", text);
    SetMenuEntry(AxisKey(y, rest) + ":_Scroll_", text);
  }
}

void TTavikXyTime::LimitAreaStart(bool y) {
  const double start = y ? axes_.yStart : axes_.xStart, scale = y ? axes_.yScale : axes_.xScale;
  const double extent = y ? view_.areaYScale : view_.areaXScale;
  double& area = y ? view_.areaYStart : view_.areaXStart;
  if (!y && markerOperationXY_) {
    if (area + extent > start + scale) area = start + scale - extent;
    if (area < start) area = start;
  } else {
    if (area + extent > start + 2 * scale) area = start + 2 * scale - extent;
    if (area < start - scale) area = start - scale;
  }
}

void TTavikXyTime::ReportStartKeys(bool y) {
  const double start = y ? view_.areaYStart : view_.areaXStart, extent = y ? view_.areaYScale : view_.areaXScale;
  SetMenuEntry(AxisKey(y, "Start"), FloatToEng(start));
  SetMenuEntry(AxisKey(y, "Center"), FormatEng("0.##########", start + extent / 2));
  SetMenuEntry(AxisKey(y, "Stop"), FormatEng("0.##########", start + extent));
}

void TTavikXyTime::ReportRatios(bool y, bool withScale) {
  const double scale = y ? axes_.yScale : axes_.xScale, start = y ? axes_.yStart : axes_.xStart;
  if (scale <= 0) return;
  if (withScale) {
    double& ratio = y ? view_.areaYScaleRatio : view_.areaXScaleRatio;
    ratio = (y ? view_.areaYScale : view_.areaXScale) / scale;
    SetMenuEntry(AxisKey(y, "Scale:Ratio"), FloatToStr(ratio));
  }
  double& ratio = y ? view_.areaYStartRatio : view_.areaXStartRatio;
  ratio = ((y ? view_.areaYStart : view_.areaXStart) - start) / scale;
  SetMenuEntry(AxisKey(y, "Start:Ratio"), FloatToStr(ratio));
}

int TTavikXyTime::ApplyStart(bool y, double value) {
  std::string text = FloatToEng(value);
  return SetScaleStart(AxisKey(y, "Start"), 0, text);
}

int TTavikXyTime::SetScaleStart(const std::string& key, int, std::string value) {
  const bool y = IsYKey(key);
  if ((y ? axes_.yScale : axes_.xScale) == 0) return kMenuNotAvailable;
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  (y ? view_.areaYStart : view_.areaXStart) = Eng(value, 0);
  LimitAreaStart(y);
  ReportRatios(y, false);
  if (y)
    DrawYLabels();
  else
    DrawXLabels();
  Draw(true);
  ReportStartKeys(y);
  return result;
}

int TTavikXyTime::SetScaleAt(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  const bool y = IsYKey(key);
  const double extent = y ? view_.areaYScale : view_.areaXScale;
  const bool center = SameText(std::string_view(key).substr(7), "Center");
  return ApplyStart(y, Eng(value, 0) - (center ? extent / 2 : extent));
}

int TTavikXyTime::ApplyExtent(bool y, const std::string& value) {
  return SetScaleExtent(AxisKey(y, "Scale"), 0, value);
}

int TTavikXyTime::SetScaleExtent(const std::string& key, int, std::string value) {
  const bool y = IsYKey(key);
  if ((y ? axes_.yScale : axes_.xScale) == 0) return kMenuNotAvailable;
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  double& extent = y ? view_.areaYScale : view_.areaXScale;
  double& start = y ? view_.areaYStart : view_.areaXStart;
  extent = Eng(FloatToEng(Eng(value, 0)), 1);
  WriteStepDefaults(y);
  const double lastExtent = y ? snapshot_.areaYScale : snapshot_.areaXScale;
  const double lastStart = y ? snapshot_.areaYStart : snapshot_.areaXStart;
  if (!y && markerOperationXY_) {
    // Zoom about the active marker.
    if (activeMarker_ != 0 && lastExtent != 0) {
      const double mx = markerX_[size_t(activeMarker_ - 1)];
      start = mx - (mx - lastStart) * extent / lastExtent;
    }
    LimitAreaStart(y);
    SetMenuEntry(AxisKey(y, "Start"), FloatToEng(start));
  } else {
    if (lastExtent != 0) {
      std::string base;
      TTavikGraph::GetMenuValue(AxisKey(y, "Scale:Base"), base);
      if (SameText(base, "Stop"))
        start = lastStart + lastExtent - extent;
      else if (SameText(base, "Center"))
        start = lastExtent / 2 + lastStart - extent / 2;
      else
        start = lastStart;
    }
    LimitAreaStart(y);
    ReportStartKeys(y);
  }
  ReportRatios(y, true);
  if (y)
    DrawYLabels();
  else
    DrawXLabels();
  Draw(true);
  SetMenuEntry(key, value);
  return result;
}

// The four ratio keys: the start (or extent) key runs with the ratio of the
// header's range, then the ratio is reported.
int TTavikXyTime::SetRatio(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  const bool y = IsYKey(key);
  const bool scale = SameText(key, AxisKey(y, "Scale:Ratio"));
  double& ratio = scale ? (y ? view_.areaYScaleRatio : view_.areaXScaleRatio)
                        : (y ? view_.areaYStartRatio : view_.areaXStartRatio);
  ratio = Eng(value, scale ? 1 : 0);
  const double extent = (y ? axes_.yScale : axes_.xScale) * ratio;
  const int code = scale ? ApplyExtent(y, FloatToEng(extent)) : ApplyStart(y, extent + (y ? axes_.yStart : axes_.xStart));
  SetMenuEntry(key, FloatToStr(ratio));
  return code;
}

void TTavikXyTime::AutoFit(bool y) {
  // The extremes of the unmasked values of both traces; under Square also
  // of the other axis, so that both axes take one scale.
  bool any = false;
  double min = 0, max = 0;
  auto take = [&](const std::vector<double>& data, const XyTrace& t) {
    int32_t minIndex = -1, maxIndex = -1;
    double lo = 0, hi = 0;
    MaskedBufGetMinMax(t.Count(), data.data(), t.mask.data(), 0, t.Count() - 1, minIndex, maxIndex, lo, hi);
    min = any ? std::min(min, lo) : lo;
    max = any ? std::max(max, hi) : hi;
    any = true;
  };
  for (int trace = 1; trace <= 2; ++trace) {
    const XyTrace& t = Trace(trace);
    if (trace == 2 && t.tNum <= 0) break;
    take(y ? t.dataY : t.dataX, t);
    if (square_) take(y ? t.dataX : t.dataY, t);
  }
  double& extent = y ? view_.areaYScale : view_.areaXScale;
  const YFit fit = AutoYScale(min, max, extent);
  if (fit.scaleChanged) {
    extent = fit.scale;
    WriteStepDefaults(y);
    SetMenuEntry(AxisKey(y, "Scale"), FloatToEng(extent));
  }
  (y ? view_.areaYStart : view_.areaXStart) = fit.start;
  ReportStartKeys(y);
  ReportRatios(y, true);
  if (y)
    DrawYLabels();
  else
    DrawXLabels();
  Draw(true);
}

void TTavikXyTime::FullFit(bool y) {
  (y ? view_.areaYScale : view_.areaXScale) = y ? axes_.yScale : axes_.xScale;
  WriteStepDefaults(y);
  SetMenuEntry(AxisKey(y, "Scale"), FloatToEng(y ? view_.areaYScale : view_.areaXScale));
  (y ? view_.areaYStart : view_.areaXStart) = y ? axes_.yStart : axes_.xStart;
  ReportStartKeys(y);
  ReportRatios(y, true);
  if (y)
    DrawYLabels();
  else
    DrawXLabels();
  Draw(true);
}

int TTavikXyTime::SetAutoScale(const std::string& key, int, std::string) {
  if (traces_[0].tNum <= 0) return kMenuNotAvailable;
  AutoFit(SameText(key, "Scale:AutoYScale"));
  return kMenuDone;
}

int TTavikXyTime::SetFullScale(const std::string& key, int, std::string) {
  if (traces_[0].tNum <= 0) return kMenuNotAvailable;
  FullFit(SameText(key, "Scale:FullYScale"));
  return kMenuDone;
}

int TTavikXyTime::SetBothAxes(const std::string& key, int, std::string) {
  if (traces_[0].tNum <= 0) return kMenuNotAvailable;
  const bool autoScale = SameText(key, "Scale:AutoScale");
  BeginUpdate();
  if (autoScale) {
    // In XY mode X follows the markers, not the data's extent.
    if (!markerOperationXY_) AutoFit(false);
    AutoFit(true);
  } else {
    FullFit(false);
    FullFit(true);
  }
  EndUpdate(true);
  return kMenuDone;
}

}  // namespace tavik::graphs
