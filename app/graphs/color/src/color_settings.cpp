// TTavikColor: the default settings table, the header-dependent ranges and
// the setters of the keys that drive the colour mapping, the shown part of
// the data and the rows.

#include <algorithm>
#include <cmath>

#include "graphs/auto_y_scale.h"
#include "graphs/border_color.h"
#include "graphs/default_rows.h"
#include "graphs/tavik_color.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/range_entries.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

constexpr const char* kOffOn = kOffOnItems;

const DefaultRow kDefaults[] = {
    {"BorderColor", "None", kBorderColorItems, nullptr},
    {"BackgroundColor", "Black", "Black,White", nullptr},
    {"Compression", "Max", "Sample,Max,Min", nullptr},
    {"ZGap", "1", nullptr, "INT,1,20"},
    {"Scale:XScale", "1", nullptr, "MAG,0,0"},
    {"Scale:XStart", "0", nullptr, "ENG,0,0"},
    {"Scale:XScale:Ratio", "1", nullptr, "FLT,0,1"},
    {"Scale:XStart:Ratio", "0", nullptr, "FLT,-1,1"},
    {"Scale:YScale", "10", nullptr, "STP,0,0"},
    {"Scale:YStart", "0", nullptr, "ENG,0,0"},
    {"Scale:YCenter", "0", nullptr, "ENG,0,0"},
    {"Scale:YStop", "0", nullptr, "ENG,0,0"},
    {"Scale:YScale:Ratio", "1", nullptr, "FLT,0,2"},
    {"Scale:YStart:Ratio", "0", nullptr, "FLT,-1,1"},
    {"Scale:YScale:Base", "Stop", "Start,Center,Stop", nullptr},
    {"Scale:ZScale", "1", nullptr, "INT,0,0"},
    {"Scale:ZSize", "1", nullptr, "INT,0,0"},
    {"Scale:ZStart", "0", nullptr, "INT,0,0"},
    {"Scale:ZScale:Retain", "1", nullptr, "MAG,1,1024"},
    {"Scale:ZStart:Retain", "0", nullptr, "INT,-99999999,0"},
    {"Scale:HoldYScale", "Off", kOffOn, nullptr},
    {"Scale:Span", "Off", kOffOn, nullptr},
    {"Marker:Active", "1", "0,1,2", nullptr},
    {"Marker1", "Off", kOffOn, nullptr},
    {"Marker2", "Off", kOffOn, nullptr},
    {"Marker1:X", "0", nullptr, "ENG,0,0"},
    {"Marker2:X", "0", nullptr, "ENG,0,0"},
    {"Marker:DeltaX", "0", nullptr, "ENG,0,0"},
    {"Marker1:Z", "0", nullptr, "INT,0,0"},
    {"Marker2:Z", "0", nullptr, "INT,0,0"},
    {"Marker:DeltaZ", "0", nullptr, "INT,0,0"},
    {"Marker:DeltaMarker", "Off", kOffOn, nullptr},
    {"Marker:SearchSeparation", "2", nullptr, "FLT,1,20"},
    {"Monochrome", "Off", kOffOn, nullptr},
};

bool IsOn(const std::string& value) { return SameText(value, "On"); }
double Eng(const std::string& value, double defaultValue) {
  return static_cast<double>(EngToFloatDef(value, defaultValue));
}

}  // namespace

struct TTavikColor::Setter {
  const char* key;
  int (TTavikColor::*apply)(const std::string& key, std::string value);
};

void TTavikColor::FillDefaultSettings(TMyStringList& settings) {
  ClearHeader();
  auto line = [&](const std::string& key, const std::string& value) { settings.Add(key + "=" + value); };
  for (const DefaultRow& row : kDefaults) {
    const std::string key = row.key;
    AddDefaultRow(settings, row);
    if (key == "ZGap") {
      line(key + ":_Step_:_Range_", "INT,1,10");
      line(key + ":_Step_", "1");
      line(key + ":_Unit_", "pixel");
    } else if (key == "Marker:SearchSeparation") {
      line(key + ":_Step_:_Range_", "FLT,1,1");
      line(key + ":_Step_", "1");
      line(key + ":_Unit_", "%");
    }
  }
}

void TTavikColor::FillHeaderRanges(TMyStringList& settings) {
  ClearHeader();
  const std::pair<const char*, int> ranges[] = {
      {"Scale:XScale", kRangeMag}, {"Scale:XStart", kRangeEng},  {"Scale:YScale", kRangeStp},
      {"Scale:YStart", kRangeEng}, {"Scale:YCenter", kRangeEng}, {"Scale:YStop", kRangeEng},
      {"Scale:ZScale", kRangeInt}, {"Scale:ZSize", kRangeInt},   {"Scale:ZStart", kRangeInt},
      {"Marker1:X", kRangeEng},    {"Marker2:X", kRangeEng},     {"Marker:DeltaX", kRangeEng},
      {"Marker1:Z", kRangeInt},    {"Marker2:Z", kRangeInt},     {"Marker:DeltaZ", kRangeInt}};
  for (const auto& [key, type] : ranges) SetMenuRange(settings, key, type, 0, 0);
}

const std::vector<TTavikColor::Setter>& TTavikColor::Setters() {
  using C = TTavikColor;
  static const std::vector<Setter> setters = {
      {"BorderColor", &C::SetBorderColor},
      {"BackgroundColor", &C::SetBackgroundColor},
      {"Compression", &C::SetCompression},
      {"ZGap", &C::SetZGap},
      {"Scale:XStart", &C::SetXStart},
      {"Scale:XScale", &C::SetXScale},
      {"Scale:XStart:Ratio", &C::SetRatio},
      {"Scale:XScale:Ratio", &C::SetRatio},
      {"Scale:YStart", &C::SetYStart},
      {"Scale:YCenter", &C::SetYStartAt},
      {"Scale:YStop", &C::SetYStartAt},
      {"Scale:YScale", &C::SetYScale},
      {"Scale:YStart:Ratio", &C::SetRatio},
      {"Scale:YScale:Ratio", &C::SetRatio},
      {"Scale:YScale:Base", &C::SetItem},
      {"Scale:ZStart", &C::SetZStart},
      {"Scale:ZScale", &C::SetZScale},
      {"Scale:ZStart:Retain", &C::SetZRetain},
      {"Scale:ZScale:Retain", &C::SetZRetain},
      {"Scale:ZSize", &C::SetZSize},
      {"Scale:HoldYScale", &C::SetFlag},
      {"Scale:AutoYScale", &C::SetAutoYScale},
      {"Scale:FullYScale", &C::SetFullYScale},
      {"Scale:FullScale", &C::SetFullScale},
      {"Scale:Span", &C::SetSpan},
      {"Monochrome", &C::SetMonochrome},
  };
  return setters;
}

int TTavikColor::DispatchMenuValue(const std::string& name, const std::string& value) {
  if (IsStepKey(name)) return WriteStepEntry(settings_, name, value, "XZ");
  for (const Setter& setter : Setters())
    if (SameText(name, setter.key)) return (this->*setter.apply)(setter.key, value);
  bool known = false;
  const int markerResult = DispatchMarkerKey(name, value, known);
  if (known) return markerResult;
  // The other lines of the table are kept as plain settings.
  if (!name.empty() && !IsMetaKey(name) && settings_.IndexOfName(name) >= 0) {
    std::string stored = value;
    return StoreMenuValue(settings_.Name(settings_.IndexOfName(name)), stored);
  }
  return kMenuUnknownKey;
}

int TTavikColor::GetMenuValue(const std::string& name, std::string& value) const {
  value.clear();
  if (SameText(name, "PixelWidth")) {
    value = std::to_string(PlotWidth());
    return kMenuDone;
  }
  if (SameText(name, "PixelHeight")) {
    value = std::to_string(PlotHeight());
    return kMenuDone;
  }
  if (SameText(name, "Scale:ZSize")) {
    value = std::to_string(GetZSize());
    return kMenuDone;
  }
  // Values of a marker ("Marker:" the active one).
  const int a = activeMarker_;
  for (const char* suffix : {":Y", ":T"}) {
    const bool y = suffix[1] == 'Y';
    if (SameText(name, std::string("Marker") + suffix)) {
      if (a == 0) return kMenuNotAvailable;
      value = FloatToEng(y ? markerY_[a - 1] : markerT_[a - 1]);
      return kMenuDone;
    }
    const int n = MatchWildcardIndex(name, std::string("Marker*") + suffix);
    if (n == 1 || n == 2) {
      value = FloatToEng(y ? markerY_[n - 1] : markerT_[n - 1]);
      return kMenuDone;
    }
    if (SameText(name, std::string("Marker:Delta") + suffix[1])) {
      value = FloatToEng(y ? deltaY_ : deltaT_);
      return kMenuDone;
    }
  }
  for (const char* suffix : {"", ":X", ":Z"})
    if (SameText(name, std::string("Marker") + suffix)) {
      if (a == 0) return kMenuNotAvailable;
      return TTavikGraph::GetMenuValue("Marker" + std::to_string(a) + suffix, value);
    }
  // The markers' meta entries live under marker 1.
  const std::string shared = MarkerMetaKey(name, "XZ");
  return TTavikGraph::GetMenuValue(shared.empty() ? name : shared, value);
}

// --- simple items and flags -------------------------------------------------

int TTavikColor::SetItem(const std::string& key, std::string value) { return StoreMenuValue(key, value); }

int TTavikColor::SetBorderColor(const std::string& key, std::string value) {
  int result = StoreMenuValue(key, value);
  if (result == kMenuDone) ApplyBorderColor(*shapeGraph_, value);
  return result;
}

int TTavikColor::SetFlag(const std::string& key, std::string value) {
  int result = StoreMenuValue(key, value);
  if (result == kMenuDone) holdYScale_ = IsOn(value);
  return result;
}

int TTavikColor::SetMonochrome(const std::string& key, std::string value) {
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  monochrome_ = IsOn(value);
  RebuildPalette();
  return result;
}

int TTavikColor::SetBackgroundColor(const std::string& key, std::string value) {
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  const bool white = SameText(value, "White");
  if (white != whiteBackground_) {
    whiteBackground_ = white;
    InvertTrigger();
  }
  RebuildPalette();
  return result;
}

int TTavikColor::SetCompression(const std::string& key, std::string value) {
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  minMax_ = SameText(value, "Sample") ? 0 : -1;
  compressionMin_ = SameText(value, "Min");
  snapshot_.areaCount = 0;
  Draw();
  return result;
}

int TTavikColor::SetZGap(const std::string& key, std::string value) {
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  zGap_ = std::max(1, StrToIntDef(value, 1));
  WriteZStepDefaults();
  DrawZLabels();
  snapshot_.areaCount = 0;
  Draw();
  SetMenuEntry(key, value);
  return result;
}

int TTavikColor::SetSpan(const std::string& key, std::string value) {
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  span_ = IsOn(value);
  if (header_.frameXNum > 0) {
    ComputeXExtent();
    BuildPointColumns();
    DrawXLabels();
  }
  return result;
}

// --- X view -------------------------------------------------------------------

void TTavikColor::LimitAreaXStart() {
  const ColorHeader& h = header_;
  double& start = view_.areaXStart;
  if (start > h.xStart + h.spanXScale - view_.areaXScale) start = h.xStart + h.spanXScale - view_.areaXScale;
  if (start < h.xStart) start = h.xStart;
  PlotCoordinates c = Coords();
  start = c.XnToX(c.XToXnFree(start));
}

void TTavikColor::ReportXRatios(bool scale) {
  if (scale && header_.xScale > 0) {
    view_.areaXScaleRatio = view_.areaXScale / header_.xScale;
    SetMenuEntry("Scale:XScale:Ratio", FloatToStr(view_.areaXScaleRatio));
  }
  if (header_.spanXScale > 0) {
    view_.areaXStartRatio = (view_.areaXStart - header_.xStart) / header_.spanXScale;
    SetMenuEntry("Scale:XStart:Ratio", FloatToStr(view_.areaXStartRatio));
  }
}

int TTavikColor::SetXStart(const std::string& key, std::string value) {
  if (header_.xNum == 0 || header_.xScale == 0) return kMenuNotAvailable;
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  view_.areaXStart = Eng(value, 0);
  LimitAreaXStart();
  view_.areaFirst = Coords().XToXnFree(view_.areaXStart);
  ReportXRatios(false);
  BuildPointColumns();
  DrawXLabels();
  Draw();
  SetMenuEntry(key, FloatToEng(view_.areaXStart));
  return result;
}

int TTavikColor::SetXScale(const std::string& key, std::string value) {
  if (header_.xNum == 0 || header_.xScale == 0) return kMenuNotAvailable;
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  view_.areaXScale = Eng(value, 1);
  if (span_ && header_.xNum > 1) view_.areaXScale *= double(header_.xNum) / (header_.xNum - 1);
  WriteXStepDefaults();
  LimitAreaXStart();
  SetMenuEntry("Scale:XStart", FloatToEng(view_.areaXStart));
  PlotCoordinates c = Coords();
  view_.areaFirst = c.XToXnFree(view_.areaXStart);
  view_.areaCount = c.XToXnFree(view_.areaXStart + view_.areaXScale) - view_.areaFirst;
  ReportXRatios(true);
  BuildPointColumns();
  DrawXLabels();
  Draw();
  SetMenuEntry(key, value);
  return result;
}

// --- Y view: only the palette changes -------------------------------------------

void TTavikColor::LimitAreaYStart() {
  const ColorHeader& h = header_;
  double& start = view_.areaYStart;
  if (start > h.yStart + 2 * h.yScale - view_.areaYScale) start = h.yStart + 2 * h.yScale - view_.areaYScale;
  if (start < h.yStart - h.yScale) start = h.yStart - h.yScale;
}

void TTavikColor::ReportYView() {
  SetMenuEntry("Scale:YStart", FloatToEng(view_.areaYStart));
  SetMenuEntry("Scale:YCenter", FormatEng("0.##########", view_.areaYStart + view_.areaYScale / 2));
  SetMenuEntry("Scale:YStop", FormatEng("0.##########", view_.areaYStart + view_.areaYScale));
  if (header_.yScale > 0) {
    view_.areaYScaleRatio = view_.areaYScale / header_.yScale;
    view_.areaYStartRatio = (view_.areaYStart - header_.yStart) / header_.yScale;
    SetMenuEntry("Scale:YScale:Ratio", FloatToStr(view_.areaYScaleRatio));
    SetMenuEntry("Scale:YStart:Ratio", FloatToStr(view_.areaYStartRatio));
  }
}

int TTavikColor::SetYStart(const std::string& key, std::string value) {
  if (header_.yScale == 0) return kMenuNotAvailable;
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  view_.areaYStart = Eng(value, 0);
  LimitAreaYStart();
  RebuildPalette();
  ReportYView();
  return result;
}

int TTavikColor::SetYStartAt(const std::string& key, std::string value) {
  const double shift = SameText(key, "Scale:YCenter") ? view_.areaYScale / 2 : view_.areaYScale;
  return SetYStart("Scale:YStart", FloatToEng(Eng(value, 0) - shift));
}

int TTavikColor::SetYScale(const std::string& key, std::string value) {
  if (header_.yScale == 0) return kMenuNotAvailable;
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  view_.areaYScale = Eng(value, 1);
  WriteYStepDefaults();
  const ColorView& old = snapshot_;
  if (old.areaYScale != 0) {
    std::string base;
    GetMenuValue("Scale:YScale:Base", base);
    if (SameText(base, "Stop"))
      view_.areaYStart = old.areaYStart + old.areaYScale - view_.areaYScale;
    else if (SameText(base, "Center"))
      view_.areaYStart = old.areaYStart + old.areaYScale / 2 - view_.areaYScale / 2;
    else
      view_.areaYStart = old.areaYStart;
  }
  LimitAreaYStart();
  ReportYView();
  RebuildPalette();
  return result;
}

int TTavikColor::SetFullYScale(const std::string&, std::string) {
  if (header_.xNum == 0) return kMenuNotAvailable;
  ShowYView(true, header_.yScale, header_.yStart);
  return kMenuDone;
}

void TTavikColor::ShowYView(bool scaleChanged, double scale, double start) {
  if (scaleChanged) {
    view_.areaYScale = scale;
    WriteYStepDefaults();
    SetMenuEntry("Scale:YScale", FloatToEng(view_.areaYScale));
  }
  view_.areaYStart = start;
  ReportYView();
  RebuildPalette();
}

int TTavikColor::SetAutoYScale(const std::string&, std::string) {
  if (header_.xNum == 0) return kMenuNotAvailable;
  int nMin = 0, nMax = 0;
  double min = 0, max = 0;
  DoGetMinMax(-header_.multiAddr, 0, header_.xNum - 1, nMin, nMax, min, max);
  YFit fit = graphs::AutoYScale(min, max, view_.areaYScale);
  ShowYView(fit.scaleChanged, fit.scale, fit.start);
  return kMenuDone;
}

int TTavikColor::SetFullScale(const std::string&, std::string) {
  if (header_.xNum == 0) return kMenuNotAvailable;
  view_.areaXScale = header_.xScale;
  WriteXStepDefaults();
  const double shown = span_ ? view_.areaXScale * (header_.xNum - 1) / header_.xNum : view_.areaXScale;
  SetMenuEntry("Scale:XScale", FloatToEng(shown));
  view_.areaXStart = header_.xStart;
  SetMenuEntry("Scale:XStart", FloatToEng(view_.areaXStart));
  PlotCoordinates c = Coords();
  view_.areaFirst = c.XToXnFree(view_.areaXStart);
  view_.areaCount = c.XToXnFree(view_.areaXStart + view_.areaXScale) - view_.areaFirst;
  ReportXRatios(true);
  BuildPointColumns();
  SetFullYScale({}, {});
  view_.zScale = 1;
  WriteZStepDefaults();
  SetMenuEntry("Scale:ZScale", "1");
  SetMenuEntry("Scale:ZSize", std::to_string(GetZSize()));
  view_.zStart = 0;
  SetMenuEntry("Scale:ZStart", "0");
  DrawXLabels();
  DrawZLabels();
  Draw();
  return kMenuDone;
}

// The four ratio keys: the start or extent key runs with the ratio of the
// header's extent, then the ratio is reported.
int TTavikColor::SetRatio(const std::string& key, std::string value) {
  const bool y = SameText(std::string_view(key).substr(0, 7), "Scale:Y");
  const bool scale = SameText(key, y ? "Scale:YScale:Ratio" : "Scale:XScale:Ratio");
  double& ratio = y ? (scale ? view_.areaYScaleRatio : view_.areaYStartRatio)
                    : (scale ? view_.areaXScaleRatio : view_.areaXStartRatio);
  ratio = Eng(value, scale ? 1 : 0);
  const double extent = y ? header_.yScale : header_.spanXScale;
  const double origin = y ? header_.yStart : header_.xStart;
  const std::string target = FloatToEng(scale ? extent * ratio : extent * ratio + origin);
  int result = y ? (scale ? SetYScale("Scale:YScale", target) : SetYStart("Scale:YStart", target))
                 : (scale ? SetXScale("Scale:XScale", target) : SetXStart("Scale:XStart", target));
  SetMenuEntry(key, FloatToStr(ratio));
  return result;
}

// --- Z view -------------------------------------------------------------------

void TTavikColor::LimitZStart() {
  int64_t start = view_.zStart;
  if (start < int64_t(view_.zScale) - header_.zNum) start = int64_t(view_.zScale) - header_.zNum;
  if (start > 0) start = 0;
  view_.zStart = int32_t(start);
}

int TTavikColor::SetZStart(const std::string& key, std::string value) {
  if (header_.zNum == 0) return kMenuNotAvailable;
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  view_.zStart = StrToIntDef(value, 0);
  LimitZStart();
  view_.zStartRetain = view_.zStart;
  SetMenuEntry("Scale:ZStart:Retain", std::to_string(view_.zStartRetain));
  DrawZLabels();
  Draw();
  SetMenuEntry(key, std::to_string(view_.zStart));
  return result;
}

void TTavikColor::GraphMouseWheel(int wheelDelta, bool& handled) {
  handled = true;
  std::string text;
  GetMenuValue("Scale:ZStart", text);
  const int64_t start = StrToIntDef(text, 0);
  const int64_t step = 4 * int64_t(view_.zScale);
  SetMenuValue("Scale:ZStart", FloatToEng(double(wheelDelta >= 0 ? start - step : start + step)));
  UpdateMenu();
}

// From the step defaults on, shared by "Scale:ZScale" and "Scale:ZSize".
void TTavikColor::ApplyZScale(int32_t zScale) {
  view_.zScale = zScale;
  WriteZStepDefaults();
  LimitZStart();
  SetMenuEntry("Scale:ZStart", std::to_string(view_.zStart));
  view_.zStartRetain = view_.zStart;
  view_.zScaleRetain = view_.zScale;
  SetMenuEntry("Scale:ZStart:Retain", std::to_string(view_.zStartRetain));
  SetMenuEntry("Scale:ZScale:Retain", std::to_string(view_.zScaleRetain));
  DrawZLabels();
  Draw();
}

int TTavikColor::SetZScale(const std::string& key, std::string value) {
  if (header_.zNum == 0) return kMenuNotAvailable;
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  ApplyZScale(RoundHalfEven(Eng(value, 1)));
  SetMenuEntry(key, std::to_string(view_.zScale));
  return result;
}

int TTavikColor::SetZRetain(const std::string& key, std::string value) {
  const bool scale = SameText(key, "Scale:ZScale:Retain");
  int32_t& retain = scale ? view_.zScaleRetain : view_.zStartRetain;
  retain = scale ? RoundHalfEven(Eng(value, 1)) : StrToIntDef(value, 0);
  const int32_t kept = retain;
  int result = scale ? SetZScale("Scale:ZScale", std::to_string(kept))
                     : SetZStart("Scale:ZStart", std::to_string(kept));
  SetMenuEntry(key, std::to_string(retain));
  return result;
}

int TTavikColor::SetZSize(const std::string& key, std::string value) {
  // A plot of one row has no frames to spread.
  const int32_t top = TopRow();
  if (top == 0) return kMenuNotAvailable;
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  const double size = Eng(value, 1);
  int32_t zScale = RoundHalfEven(size / top);
  if (ZSizeOf(zScale) < size) ++zScale;
  ApplyZScale(zScale);
  SetMenuEntry(key, value);
  return result;
}

}  // namespace tavik::graphs
