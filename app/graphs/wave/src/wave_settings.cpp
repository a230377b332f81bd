// TTavikWave: the default settings table, the header-dependent ranges and the
// setters of the keys that drive drawing, scales and persistence.

#include <algorithm>
#include <cmath>

#include "graphs/graph_colors.h"
#include "graphs/border_color.h"
#include "graphs/tavik_wave.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/range_entries.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

constexpr const char* kOffOn = "Off,On";
constexpr const char* kPercentSteps[] = {":_Step_:_Range_=INT,10,10", ":_Step_=10", ":_Scroll_=1",
                                         ":_Unit_=%"};

struct DefaultRow {
  const char* key;
  const char* value;   // nullptr: computed (colour bounds)
  const char* items;   // ":_Items_" line before the value, or nullptr
  const char* range;   // ":_Range_" line before the value, or nullptr
  bool percentSteps;   // the colour bounds' step entries after the value
};

const DefaultRow kDefaults[] = {
    {"Grid:X", "On", kOffOn, nullptr, false},
    {"Grid:Y", "On", kOffOn, nullptr, false},
    {"Grid:XZero", "On", kOffOn, nullptr, false},
    {"Grid:YZero", "On", kOffOn, nullptr, false},
    {"BorderColor", "None", kBorderColorItems, nullptr, false},
    {"BackgroundColor", "Black", "Black,White", nullptr, false},
    {"Trigger", "Off", kOffOn, nullptr, false},
    {"Trace:Front", "1", "1,2", nullptr, false},
    {"Trace1", "On", kOffOn, nullptr, false},
    {"Trace1:Compression", "MinMax", "Sample,MinMax,Max,Min", nullptr, false},
    {"Trace1:Envelope", "Off", kOffOn, nullptr, false},
    {"Trace1:Bitmap", "Off", kOffOn, nullptr, false},
    {"Trace1:Z", "0", nullptr, "INT,0,0", false},
    {"Trace2", "On", kOffOn, nullptr, false},
    {"Trace2:Compression", "MinMax", "Sample,MinMax,Max,Min", nullptr, false},
    {"Trace2:Envelope", "Off", kOffOn, nullptr, false},
    {"Trace2:Bitmap", "Off", kOffOn, nullptr, false},
    {"Trace2:Z", "0", nullptr, "INT,0,0", false},
    {"Scale:XScale", "1", nullptr, "MAG,0,0", false},
    {"Scale:XStart", "0", nullptr, "ENG,0,0", false},
    {"Scale:XScale:Ratio", "1", nullptr, "FLT,0,1", false},
    {"Scale:XStart:Ratio", "0", nullptr, "FLT,-1,1", false},
    {"Scale:YScale", "1", nullptr, "STP,0,0", false},
    {"Scale:YStart", "0", nullptr, "ENG,0,0", false},
    {"Scale:YCenter", "0", nullptr, "ENG,0,0", false},
    {"Scale:YStop", "0", nullptr, "ENG,0,0", false},
    {"Scale:YScale:Ratio", "1", nullptr, "FLT,0,2", false},
    {"Scale:YStart:Ratio", "0", nullptr, "FLT,-1,1", false},
    {"Scale:YScale:Base", "Stop", "Start,Center,Stop", nullptr, false},
    {"Scale:HoldYScale", "Off", kOffOn, nullptr, false},
    {"Scale:Span", "Off", kOffOn, nullptr, false},
    {"Marker:Active", "1", "0,1,2", nullptr, false},
    {"Marker1", "Off", kOffOn, nullptr, false},
    {"Marker2", "Off", kOffOn, nullptr, false},
    {"Marker1:Trace", "1", "1,2", nullptr, false},
    {"Marker2:Trace", "1", "1,2", nullptr, false},
    {"Marker1:X", "0", nullptr, "ENG,0,0", false},
    {"Marker2:X", "0", nullptr, "ENG,0,0", false},
    {"Marker:DeltaX", "0", nullptr, nullptr, false},
    {"Marker:DeltaMarker", "Off", kOffOn, nullptr, false},
    {"Marker:SearchSeparation", "2", nullptr, "FLT,1,20", false},
    {"Edit", "Off", kOffOn, nullptr, false},
    {"Edit:Y", "0", nullptr, "ENG,0,0", false},
    {"Edit:DeltaY", "0", nullptr, "ENG,0,0", false},
    {"Lux", "Off", kOffOn, nullptr, false},
    {"LuxUpdateRate", "Off", kOffOn, nullptr, false},
    {"BitmapColor", "Temperature", nullptr, nullptr, false},
    {"Scale:Color:Maximum", nullptr, nullptr, "INT,1,100", true},
    {"Scale:Color:Minimum", nullptr, nullptr, "INT,0,99", true},
};

bool IsOn(const std::string& value) { return SameText(value, "On"); }

}  // namespace

void TTavikWave::FillDefaultSettings(TMyStringList& settings) {
  ClearHeader();
  auto line = [&](const std::string& key, const std::string& value) { settings.Add(key + "=" + value); };
  for (const DefaultRow& row : kDefaults) {
    std::string key = row.key;
    if (key == "BitmapColor") line(key + ":_Items_", TColorSchema::ItemsText());
    if (row.items) line(key + ":_Items_", row.items);
    if (row.range) line(key + ":_Range_", row.range);
    std::string value = row.value ? row.value
                        : key == "Scale:Color:Maximum" ? std::to_string(colorSchema_.MaxPercent())
                                                       : std::to_string(colorSchema_.MinPercent());
    line(key, value);
    if (row.percentSteps)
      for (const char* entry : kPercentSteps) settings.Add(key + entry);
    if (key == "Marker:SearchSeparation") {
      line(key + ":_Step_:_Range_", "FLT,1,1");
      line(key + ":_Step_", "1");
      line(key + ":_Unit_", "%");
    }
  }
}

void TTavikWave::FillHeaderRanges(TMyStringList& settings) {
  ClearHeader();
  const std::pair<const char*, int> ranges[] = {
      {"Trace1:Z", kRangeInt},     {"Trace2:Z", kRangeInt},    {"Scale:XScale", kRangeMag},
      {"Scale:XStart", kRangeEng}, {"Scale:YScale", kRangeStp}, {"Scale:YStart", kRangeEng},
      {"Scale:YCenter", kRangeEng}, {"Scale:YStop", kRangeEng}, {"Marker1:X", kRangeEng},
      {"Marker2:X", kRangeEng},    {"Edit:Y", kRangeEng},      {"Edit:DeltaY", kRangeEng}};
  for (const auto& [key, type] : ranges) SetMenuRange(settings, key, type, 0, 0);
}

void TTavikWave::DefaultsApplied() { markerFraction_ = {0, 0}; }

// One setter a key (or a family of keys); the key as the table spells it.
// A row either names an on/off flag and what follows its change, or applies
// the value itself.
struct TTavikWave::SettingRow {
  const char* key;
  bool* (*flag)(TTavikWave& graph);
  void (*after)(TTavikWave& graph);
  int (*apply)(TTavikWave& graph, const std::string& key, std::string value);
};

namespace {

using W = TTavikWave;

}  // namespace

const std::vector<TTavikWave::SettingRow>& TTavikWave::SettingRows() {
  auto draw = [](W& g) { g.Draw(true); };
  auto drawVisible = [](W& g) {
    ReasonScope reason(g, REASON_VISIBLE);
    g.Draw(true);
  };
  static const std::vector<SettingRow> rows = {
      {"Grid:X", [](W& g) { return &g.gridX_; }, draw, nullptr},
      {"Grid:Y", [](W& g) { return &g.gridY_; }, draw, nullptr},
      {"Grid:XZero", [](W& g) { return &g.gridXZero_; }, draw, nullptr},
      {"Grid:YZero", [](W& g) { return &g.gridYZero_; }, draw, nullptr},
      {"BorderColor", nullptr, nullptr, [](W& g, const std::string&, std::string v) { return g.SetBorderColorKey(v); }},
      {"Scale:FullScale", nullptr, nullptr, [](W& g, const std::string&, std::string) { return g.FullScale(); }},
      {"Scale:FullYScale", nullptr, nullptr, [](W& g, const std::string&, std::string) { return g.FullYScale(); }},
      {"Scale:AutoYScale", nullptr, nullptr, [](W& g, const std::string&, std::string) { return g.AutoYScale(); }},
      {"Scale:Color:FullScale", nullptr, nullptr, [](W& g, const std::string&, std::string) { return g.ColorFullScale(); }},
      {"BackgroundColor", nullptr, nullptr, [](W& g, const std::string& k, std::string v) { return g.SetBackground(k, v); }},
      {"Trigger", [](W& g) { return &g.triggerOn_; }, [](W& g) { g.LayoutTriggerArea(); }, nullptr},
      {"Trace:Front", nullptr, nullptr, [](W& g, const std::string& k, std::string v) { int r = g.StoreMenuValue(k, v); if (r == 0) g.frontTrace_ = StrToIntDef(v, 1); return r; }},
      {"Trace1", [](W& g) { return &g.traces_[0].visible; }, [](W& g) {
         // The markers read trace 2 while trace 1 is hidden.
         int trace = g.traces_[0].visible ? 1 : 2;
         for (int n = 1; n <= 2; ++n) {
           g.markerTrace_[n - 1] = trace;
           g.SetMenuEntry("Marker" + std::to_string(n) + ":Trace", std::to_string(trace));
         }
         ReasonScope reason(g, REASON_VISIBLE);
         g.Draw(true); }, nullptr},
      {"Trace2", [](W& g) { return &g.traces_[1].visible; }, drawVisible, nullptr},
      {"Trace1:Compression", nullptr, nullptr, [](W& g, const std::string& k, std::string v) { int r = g.StoreMenuValue(k, v); if (r == 0) { g.traces_[0].compression = CompressionByName(v); g.Draw(true); } return r; }},
      {"Trace2:Compression", nullptr, nullptr, [](W& g, const std::string& k, std::string v) { int r = g.StoreMenuValue(k, v); if (r == 0) { g.traces_[1].compression = CompressionByName(v); g.Draw(true); } return r; }},
      {"Trace1:Envelope", [](W& g) { return &g.traces_[0].envelope; }, draw, nullptr},
      {"Trace2:Envelope", [](W& g) { return &g.traces_[1].envelope; }, draw, nullptr},
      {"Trace1:Bitmap", [](W& g) { return &g.traces_[0].bitmap; }, draw, nullptr},
      {"Trace2:Bitmap", [](W& g) { return &g.traces_[1].bitmap; }, draw, nullptr},
      {"Trace1:Z", nullptr, nullptr, [](W& g, const std::string&, std::string v) { return g.SetTraceZ(1, v); }},
      {"Trace2:Z", nullptr, nullptr, [](W& g, const std::string&, std::string v) { return g.SetTraceZ(2, v); }},
      {"Scale:XStart", nullptr, nullptr, [](W& g, const std::string&, std::string v) { return g.SetXStart(v); }},
      {"Scale:XScale", nullptr, nullptr, [](W& g, const std::string&, std::string v) { return g.SetXScale(v); }},
      {"Scale:XStart:Ratio", nullptr, nullptr, [](W& g, const std::string& k, std::string v) {
         g.StoreMenuValue(k, v);
         g.view_.areaXStartRatio = static_cast<double>(EngToFloatDef(v, 0));
         const WaveHeader& h = g.header_;
         int r = g.SetXStart(FloatToEng(g.XWithT(h.spanXScale * g.view_.areaXStartRatio + h.xStart + h.xShift)));
         g.SetMenuEntry(k, FloatToStr(g.view_.areaXStartRatio));
         return r; }},
      {"Scale:XScale:Ratio", nullptr, nullptr, [](W& g, const std::string& k, std::string v) {
         g.StoreMenuValue(k, v);
         g.view_.areaXScaleRatio = static_cast<double>(EngToFloatDef(v, 1));
         int r = g.SetXScale(FloatToEng(g.header_.spanXScale * g.view_.areaXScaleRatio));
         g.SetMenuEntry(k, FloatToStr(g.view_.areaXScaleRatio));
         return r; }},
      {"Scale:YStart", nullptr, nullptr, [](W& g, const std::string&, std::string v) { return g.SetYStart(v); }},
      {"Scale:YScale", nullptr, nullptr, [](W& g, const std::string&, std::string v) { return g.SetYScale(v); }},
      {"Scale:YCenter", nullptr, nullptr, [](W& g, const std::string& k, std::string v) {
         g.StoreMenuValue(k, v);
         return g.SetYStart(FloatToEng(EngToFloatDef(v, 0) - g.view_.areaYScale / 2)); }},
      {"Scale:YStop", nullptr, nullptr, [](W& g, const std::string& k, std::string v) {
         g.StoreMenuValue(k, v);
         return g.SetYStart(FloatToEng(EngToFloatDef(v, 0) - g.view_.areaYScale)); }},
      {"Scale:YStart:Ratio", nullptr, nullptr, [](W& g, const std::string& k, std::string v) {
         g.StoreMenuValue(k, v);
         g.view_.areaYStartRatio = static_cast<double>(EngToFloatDef(v, 0));
         int r = g.SetYStart(FloatToEng(g.header_.yScale * g.view_.areaYStartRatio + g.header_.yStart));
         g.SetMenuEntry(k, FloatToStr(g.view_.areaYStartRatio));
         return r; }},
      {"Scale:YScale:Ratio", nullptr, nullptr, [](W& g, const std::string& k, std::string v) {
         g.StoreMenuValue(k, v);
         g.view_.areaYScaleRatio = static_cast<double>(EngToFloatDef(v, 1));
         int r = g.SetYScale(FloatToEng(g.header_.yScale * g.view_.areaYScaleRatio));
         g.SetMenuEntry(k, FloatToStr(g.view_.areaYScaleRatio));
         return r; }},
      {"Scale:YScale:Base", nullptr, nullptr, [](W& g, const std::string& k, std::string v) { int r = g.StoreMenuValue(k, v); if (r == 0) g.yBase_ = v; return r; }},
      {"Scale:HoldYScale", [](W& g) { return &g.holdYScale_; }, [](W&) {}, nullptr},
      {"Scale:Span", nullptr, nullptr, [](W& g, const std::string& k, std::string v) {
         int r = g.StoreMenuValue(k, v);
         if (r != 0) return r;
         g.span_ = IsOn(v);
         if (g.header_.frameXNum > (g.span_ ? 1 : 0)) {
           g.ComputeXExtent();
           g.BuildPointColumns();
           g.DrawXLabels();
         }
         return r; }},
      {"Lux", nullptr, nullptr, [](W& g, const std::string& k, std::string v) {
         int r = g.StoreMenuValue(k, v);
         if (r != 0) return r;
         g.luxOn_ = IsOn(v);
         g.panelTrigger_->SetAlign(g.luxOn_ ? ui::Align::Bottom : ui::Align::Top);
         g.Label("LabelTrigger")->SetVisible(!g.luxOn_);
         g.shapeTrigger_->SetVisible(!g.luxOn_);
         g.LayoutTriggerArea();
         if (g.luxOn_) {
           g.DrawColorBar();
           g.RebuildLuxTables();
         }
         return r; }},
      {"LuxUpdateRate", [](W& g) { return &g.luxUpdateRate_; }, [](W& g) { g.DrawMarker(); }, nullptr},
      {"BitmapColor", nullptr, nullptr, [](W& g, const std::string& k, std::string v) {
         return g.SetColorScale(k, v, [](W& w, const std::string& value) { w.colorSchema_.SetName(value); }); }},
      {"Scale:Color:Minimum", nullptr, nullptr, [](W& g, const std::string& k, std::string v) {
         return g.SetColorScale(k, v, [](W& w, const std::string& value) {
           w.colorSchema_.SetMinimum(StrToIntDef(value, 0));
           w.SetMenuEntry("Scale:Color:Maximum", std::to_string(w.colorSchema_.MaxPercent()));
         }); }},
      {"Scale:Color:Maximum", nullptr, nullptr, [](W& g, const std::string& k, std::string v) {
         return g.SetColorScale(k, v, [](W& w, const std::string& value) {
           w.colorSchema_.SetMaximum(StrToIntDef(value, 100));
           w.SetMenuEntry("Scale:Color:Minimum", std::to_string(w.colorSchema_.MinPercent()));
         }); }},
  };
  return rows;
}

int TTavikWave::DispatchMenuValue(const std::string& requested, const std::string& value) {
  if (IsStepKey(requested)) return WriteStepEntry(settings_, requested, value, "X");
  std::string_view alias = WaveAliasTarget(requested);
  const std::string name = alias.empty() ? requested : std::string(alias);
  for (const SettingRow& row : SettingRows())
    if (SameText(name, row.key)) {
      if (row.apply) return row.apply(*this, row.key, value);
      std::string stored = value;
      int result = StoreMenuValue(row.key, stored);
      if (result == kMenuDone) {
        *row.flag(*this) = IsOn(stored);
        row.after(*this);
      }
      return result;
    }
  bool known = false;
  int markerResult = DispatchMarkerKey(name, value, known);
  if (known) return markerResult;
  // Any other line of the table is kept as a plain setting.
  if (!name.empty() && !IsMetaKey(name) && settings_.IndexOfName(name) >= 0) {
    std::string stored = value;
    std::string key = settings_.Name(settings_.IndexOfName(name));
    return StoreMenuValue(key, stored);
  }
  return kMenuUnknownKey;
}

int TTavikWave::SetColorScale(const std::string& key, std::string value,
                              void (*apply)(TTavikWave&, const std::string&)) {
  int r = StoreMenuValue(key, value);
  if (r != 0) return r;
  apply(*this, value);
  RebuildLuxTables();
  DrawColorBar();
  return r;
}

int TTavikWave::SetBackground(const std::string& name, std::string value) {
  int r = StoreMenuValue(name, value);
  if (r != 0) return r;
  std::optional<BackgroundScheme> scheme = SchemeByName(value);
  if (!scheme) return kMenuNotAccepted;
  backgroundColor_ = scheme->background;
  traceColor_ = scheme->trace1;
  trace2Color_ = scheme->trace2;
  if (paintBoxGraph_->Color() == backgroundColor_) return r;
  paintBoxGraph_->SetColor(backgroundColor_);
  paintBoxGraph_->SetFontColor(scheme->font);
  paintBoxTrigger_->SetColor(backgroundColor_);
  paintBoxTrigger_->SetFontColor(scheme->font);
  for (ui::TCanvas* canvas : {&gridCanvas_, &workCanvas_, &outputCanvas_, &triggerCanvas_}) {
    canvas->brush.color = backgroundColor_;
    canvas->font.color = scheme->font;
  }
  shapeTrigger_->pen.color = scheme->font;
  shapeTrigger_->Refresh();
  Draw(true);
  DrawColorBar();
  return r;
}

int TTavikWave::SetTraceZ(int trace, std::string value) {
  const char* key = trace == 1 ? "Trace1:Z" : "Trace2:Z";
  int32_t zNum = trace == 1 ? header_.zNum : header_.zNum2;
  if (header_.xNum == 0 || zNum == 0) return kMenuNotAvailable;
  StoreMenuValue(key, value);
  if (trace == 2) {
    header_.z2 = StrToIntDef(value, 0);
    if (header_.xNum > 0 && !Linked() && OnDeltaZChange) OnDeltaZChange(*this);
    ReasonScope reason(*this, REASON_Z2);
    Draw(true);
    return kMenuDone;
  }
  header_.z = StrToIntDef(value, 0);
  FetchTimeStamp();
  if (SameText(header_.xUnit, "s")) {
    ReapplyXShift(true);
    DrawXLabels();
    SetMenuEntry("Scale:XStart", FloatToEng(view_.areaXStart + header_.t));
    SetMenuEntry("Scale:XStart:_Range_", "");
    for (int n = 1; n <= 2; ++n) {
      std::string marker = "Marker" + std::to_string(n) + ":X";
      SetMenuEntry(marker, FloatToEng(markerX_[n - 1] + header_.t));
      SetMenuEntry(marker + ":_Range_", "");
    }
    SetMenuEntry("Marker:X", "");
    SetMenuEntry("Marker:DeltaX", FloatToEng(deltaX_ + header_.t));
  }
  if (header_.xNum > 0 && !Linked() && OnMarkerZChange) OnMarkerZChange(*this);
  ReasonScope reason(*this, REASON_Z);
  Draw(true);
  return kMenuDone;
}

namespace {

// The left edge kept inside the data and on a data index.
double LimitAndSnapXStart(const PlotCoordinates& c, const WaveHeader& h, double areaXStart,
                          double areaXScale) {
  if (areaXStart + areaXScale > h.xStart + h.spanXScale + h.xShift)
    areaXStart = h.xStart + h.spanXScale + h.xShift - areaXScale;
  if (areaXStart < h.xStart + h.xShift) areaXStart = h.xStart + h.xShift;
  return c.ZeroXnToX(c.ZeroXToXnFree(areaXStart));
}

}  // namespace

// The start ratio, the column table, labels and plot after a change of the
// shown X part; then the key's value is stored and echoed.
int TTavikWave::FinishXArea(const char* key, const std::string& value) {
  if (header_.spanXScale > 0) {
    view_.areaXStartRatio = (view_.areaXStart - header_.xStart - header_.xShift) / header_.spanXScale;
    SetMenuEntry("Scale:XStart:Ratio", FloatToStr(view_.areaXStartRatio));
  }
  BuildPointColumns();
  DrawXLabels();
  Draw(true);
  SetMenuEntry(key, value);
  return kMenuDone;
}

int TTavikWave::SetXStart(std::string value) {
  if (header_.xNum == 0 || header_.xScale == 0) return kMenuNotAvailable;
  StoreMenuValue("Scale:XStart", value);
  double t = XWithT(0);
  view_.areaXStart = static_cast<double>(EngToFloatDef(value, 0)) - t;
  view_.areaXStart = LimitAndSnapXStart(Coords(), header_, view_.areaXStart, view_.areaXScale);
  value = FloatToEng(view_.areaXStart + t);
  view_.areaFirst = ZeroXToXnFree(view_.areaXStart);
  return FinishXArea("Scale:XStart", value);
}

int TTavikWave::SetXScale(std::string value) {
  if (header_.xNum == 0 || header_.xScale == 0) return kMenuNotAvailable;
  StoreMenuValue("Scale:XScale", value);
  value = FloatToEng(EngToFloatDef(value, 0));
  double oldStart = view_.areaXStart, oldScale = view_.areaXScale;
  view_.areaXScale = static_cast<double>(EngToFloatDef(value, 1));
  if (span_ && header_.xNum > 1) view_.areaXScale *= double(header_.xNum) / (header_.xNum - 1);
  WriteXStepDefaults();
  if (activeMarker_ != 0 && oldScale != 0) {
    double marker = markerX_[activeMarker_ - 1];
    view_.areaXStart = marker - (marker - oldStart) * view_.areaXScale / oldScale;
  }
  view_.areaXStart = LimitAndSnapXStart(Coords(), header_, view_.areaXStart, view_.areaXScale);
  SetMenuEntry("Scale:XStart", FloatToEng(XWithT(view_.areaXStart)));
  view_.areaFirst = ZeroXToXnFree(view_.areaXStart);
  view_.areaCount = ZeroXToXnFree(view_.areaXStart + view_.areaXScale) - view_.areaFirst;
  if (header_.xScale > 0) {
    view_.areaXScaleRatio = view_.areaXScale / header_.xScale;
    SetMenuEntry("Scale:XScale:Ratio", FloatToStr(view_.areaXScaleRatio));
  }
  return FinishXArea("Scale:XScale", value);
}

void TTavikWave::SetYCenterStop() {
  SetMenuEntry("Scale:YCenter", FormatEng("0.##########", view_.areaYStart + view_.areaYScale / 2));
  SetMenuEntry("Scale:YStop", FormatEng("0.##########", view_.areaYStart + view_.areaYScale));
}

int TTavikWave::SetYStart(std::string value) {
  const WaveHeader& h = header_;
  if (h.yScale == 0) return kMenuNotAvailable;
  StoreMenuValue("Scale:YStart", value);
  view_.areaYStart = static_cast<double>(EngToFloatDef(value, 0));
  if (view_.areaYStart + view_.areaYScale > h.yStart + 2 * h.yScale)
    view_.areaYStart = h.yStart + 2 * h.yScale - view_.areaYScale;
  if (view_.areaYStart < h.yStart - h.yScale) view_.areaYStart = h.yStart - h.yScale;
  value = FloatToEng(view_.areaYStart);
  if (h.yScale > 0) {
    view_.areaYStartRatio = (view_.areaYStart - h.yStart) / h.yScale;
    SetMenuEntry("Scale:YStart:Ratio", FloatToStr(view_.areaYStartRatio));
  }
  DrawYLabels();
  Draw(true);
  SetMenuEntry("Scale:YStart", value);
  SetYCenterStop();
  return kMenuDone;
}

int TTavikWave::SetYScale(std::string value) {
  const WaveHeader& h = header_;
  if (h.yScale == 0) return kMenuNotAvailable;
  StoreMenuValue("Scale:YScale", value);
  value = FloatToEng(EngToFloatDef(value, 0));
  view_.areaYScale = static_cast<double>(EngToFloatDef(value, 1));
  WriteYStepDefaults();
  double s = snapshot_.areaYScale, b = snapshot_.areaYStart;
  if (s != 0) {
    if (SameText(yBase_, "Stop"))
      view_.areaYStart = b + s - view_.areaYScale;
    else if (SameText(yBase_, "Center"))
      view_.areaYStart = b + s / 2 - view_.areaYScale / 2;
    else
      view_.areaYStart = b;
  }
  if (view_.areaYStart + view_.areaYScale > h.yStart + 2 * h.yScale)
    view_.areaYStart = h.yStart + 2 * h.yScale - view_.areaYScale;
  if (view_.areaYStart < h.yStart - h.yScale) view_.areaYStart = h.yStart - h.yScale;
  WriteYViewKeys();
  DrawYLabels();
  Draw(true);
  SetMenuEntry("Scale:YScale", value);
  return kMenuDone;
}

}  // namespace tavik::graphs
