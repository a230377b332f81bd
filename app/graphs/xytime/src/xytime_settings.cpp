// TTavikXyTime: the default settings table, the dispatcher of SetMenuValue
// with its scroll and step keys, the read side and the setters of the
// display keys.

#include <algorithm>

#include "graphs/border_color.h"
#include "graphs/default_rows.h"
#include "graphs/graph_colors.h"
#include "graphs/tavik_xytime.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

constexpr const char* kOffOn = kOffOnItems;
constexpr int kMarkerPanelTxy = 45;
constexpr int kMarkerPanelXy = 30;

const DefaultRow kDefaults[] = {
    {"Grid:X", "Off", kOffOn, nullptr},
    {"Grid:Y", "Off", kOffOn, nullptr},
    {"Grid:XZero", "Off", kOffOn, nullptr},
    {"Grid:YZero", "Off", kOffOn, nullptr},
    {"BorderColor", "None", kBorderColorItems, nullptr},
    {"BackgroundColor", "Black", "Black,White", nullptr},
    {"Trigger", "Off", kOffOn, nullptr},
    {"Marker:Operation", "TXY", "TXY,XY", nullptr},
    {"Scale:Square", "Off", kOffOn, nullptr},
    {"Trace:Front", "1", "1,2", nullptr},
    {"Trace1", "On", kOffOn, nullptr},
    {"Trace2", "On", kOffOn, nullptr},
    {"Scale:XScale", "1", nullptr, "STP,0,0"},
    {"Scale:XStart", "0", nullptr, "ENG,0,0"},
    {"Scale:XCenter", "0", nullptr, "ENG,0,0"},
    {"Scale:XStop", "0", nullptr, "ENG,0,0"},
    {"Scale:XScale:Ratio", "1", nullptr, "FLT,0,1"},
    {"Scale:XStart:Ratio", "0", nullptr, "FLT,-1,1"},
    {"Scale:XScale:Base", "Center", "Start,Center,Stop", nullptr},
    {"Scale:YScale", "1", nullptr, "STP,0,0"},
    {"Scale:YStart", "0", nullptr, "ENG,0,0"},
    {"Scale:YCenter", "0", nullptr, "ENG,0,0"},
    {"Scale:YStop", "0", nullptr, "ENG,0,0"},
    {"Scale:YScale:Ratio", "1", nullptr, "FLT,0,2"},
    {"Scale:YStart:Ratio", "0", nullptr, "FLT,-1,1"},
    {"Scale:YScale:Base", "Center", "Start,Center,Stop", nullptr},
    {"Marker:Active", "1", "0,1,2", nullptr},
    {"Marker1", "Off", kOffOn, nullptr},
    {"Marker2", "Off", kOffOn, nullptr},
    {"Marker1:Trace", "1", "1,2", nullptr},
    {"Marker2:Trace", "1", "1,2", nullptr},
    {"Trace1:Marker1:T", "0", nullptr, "ENG,0,0"},
    {"Trace1:Marker2:T", "0", nullptr, "ENG,0,0"},
    {"Trace2:Marker1:T", "0", nullptr, "ENG,0,0"},
    {"Trace2:Marker2:T", "0", nullptr, "ENG,0,0"},
    {"Trace1:Marker:DeltaT", "0", nullptr, nullptr},
    {"Trace2:Marker:DeltaT", "0", nullptr, nullptr},
    {"Marker:DeltaMarker", "Off", kOffOn, nullptr},
    {"Marker:SearchSeparation", "2", nullptr, "FLT,1,20"},
};

bool IsOn(const std::string& value) { return SameText(value, "On"); }

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

struct TTavikXyTime::Setter {
  const char* pattern;  // a "*" stands for a trace or marker number
  int (TTavikXyTime::*apply)(const std::string& key, int index, std::string value);
};

void TTavikXyTime::FillDefaultSettings(TMyStringList& settings) {
  ClearHeader();
  auto line = [&](const std::string& key, const std::string& value) { settings.Add(key + "=" + value); };
  for (const DefaultRow& row : kDefaults) AddDefaultRow(settings, row);
  line("Marker:SearchSeparation:_Step_:_Range_", "FLT,1,1");
  line("Marker:SearchSeparation:_Step_", "1");
  line("Marker:SearchSeparation:_Unit_", "%");
}

void TTavikXyTime::DefaultsApplied() { markerRelT_ = {0, 0}; }

const std::vector<TTavikXyTime::Setter>& TTavikXyTime::Setters() {
  using X = TTavikXyTime;
  static const std::vector<Setter> setters = {
      {"Grid:X", &X::SetGridFlag},
      {"Grid:Y", &X::SetGridFlag},
      {"Grid:XZero", &X::SetGridFlag},
      {"Grid:YZero", &X::SetGridFlag},
      {"BorderColor", &X::SetBorderColor},
      {"BackgroundColor", &X::SetBackground},
      {"Trigger", &X::SetTrigger},
      {"Marker:Operation", &X::SetOperation},
      {"Scale:Square", &X::SetSquare},
      {"Trace:Front", &X::SetFront},
      {"Trace*", &X::SetTraceOn},
      {"Scale:XStart", &X::SetScaleStart},
      {"Scale:XCenter", &X::SetScaleAt},
      {"Scale:XStop", &X::SetScaleAt},
      {"Scale:XScale", &X::SetScaleExtent},
      {"Scale:XStart:Ratio", &X::SetRatio},
      {"Scale:XScale:Ratio", &X::SetRatio},
      {"Scale:XScale:Base", &X::SetStoredOnly},
      {"Scale:YStart", &X::SetScaleStart},
      {"Scale:YCenter", &X::SetScaleAt},
      {"Scale:YStop", &X::SetScaleAt},
      {"Scale:YScale", &X::SetScaleExtent},
      {"Scale:YStart:Ratio", &X::SetRatio},
      {"Scale:YScale:Ratio", &X::SetRatio},
      {"Scale:YScale:Base", &X::SetStoredOnly},
      {"Scale:AutoXScale", &X::SetAutoScale},
      {"Scale:AutoYScale", &X::SetAutoScale},
      {"Scale:AutoScale", &X::SetBothAxes},
      {"Scale:FullXScale", &X::SetFullScale},
      {"Scale:FullYScale", &X::SetFullScale},
      {"Scale:FullScale", &X::SetBothAxes},
      {"Marker:Active", &X::SetMarkerActive},
      {"Marker*", &X::SetMarkerOnOff},
      {"Marker*:Trace", &X::SetMarkerTrace},
      {"Marker*:T", &X::SetMarkerT},
      {"Marker:DeltaT", &X::SetDeltaT},
      {"Marker:DeltaX", &X::SetDeltaXY},
      {"Marker:DeltaY", &X::SetDeltaXY},
      {"Marker:DeltaMarker", &X::SetDeltaMarker},
      {"Marker:ResetDelta", &X::ResetDelta},
      {"Marker:ToggleDelta", &X::ToggleDelta},
      {"Marker:XPeak", &X::PeakKey},
      {"Marker:YPeak", &X::PeakKey},
      {"Marker:SearchMax", &X::PeakKey},
      {"Marker:SearchSeparation", &X::SetSearchSeparation},
      {"MarkedPt*:Add", &X::SetMarkedPoint},
      {"MarkedPt*:Remove", &X::SetMarkedPoint},
      {"MarkedPt*:X", &X::SetMarkedPoint},
      {"MarkedPt*:Y", &X::SetMarkedPoint},
      {"MarkedPt*:Valid", &X::SetMarkedPoint},
      {"MarkedPt*:Sprite", &X::SetMarkedPoint},
      {"MarkedPt*:ScalingModeX", &X::SetMarkedPoint},
      {"MarkedPt*:ScalingModeY", &X::SetMarkedPoint},
      {"MarkedPt:Edit", &X::SetMarkedPointEdit},
      {"Marker:XOffset", &X::SetOffset},
      {"Marker:YOffset", &X::SetOffset},
  };
  return setters;
}

int TTavikXyTime::DispatchMenuValue(const std::string& name, const std::string& value) {
  struct EndScroll {
    bool& flag;
    ~EndScroll() { flag = false; }
  } endScroll{scrolling_};
  if (!scrollKey_.empty() && SameText(name, scrollKey_)) scrolling_ = true;
  if (EndsWith(name, ":_BeginScroll_")) {
    scrollKey_ = name.substr(0, name.size() - std::string_view(":_BeginScroll_").size());
    return kMenuDone;
  }
  if (EndsWith(name, ":_EndScroll_")) {
    scrollKey_.clear();
    return kMenuDone;
  }
  if (IsStepKey(name)) {
    // The T markers' steps live once a trace, under marker 1.
    const bool step = EndsWith(name, ":_Step_");
    const std::string suffix = step ? ":_Step_" : ":_Scroll_";
    const std::string base = name.substr(0, name.size() - suffix.size());
    std::string key = name;
    if (SameText(base, "Marker:T") || SameText(base, "Marker:DeltaT")) {
      key = "Trace" + std::to_string(CurrentTrace()) + ":Marker1:T" + suffix;
    } else {
      const int n = MatchWildcardIndex(base, "Marker*:T");
      if (n == 1 || n == 2) key = "Trace" + std::to_string(markerTrace_[size_t(n - 1)]) + ":Marker1:T" + suffix;
    }
    settings_.SetValue(key, value);
    return kMenuDone;
  }
  for (const Setter& setter : Setters()) {
    const int index = MatchWildcardIndex(name, setter.pattern);
    if (index < 0) continue;
    // Fixed keys are stored as the table spells them.
    const std::string key = std::string_view(setter.pattern).find('*') == std::string_view::npos ? setter.pattern : name;
    return (this->*setter.apply)(key, index, value);
  }
  return kMenuUnknownKey;
}

int TTavikXyTime::GetMenuValue(const std::string& name, std::string& value) const {
  value.clear();
  const int a = activeMarker_;
  const std::string prefix = "Trace" + std::to_string(CurrentTrace()) + ":";
  auto marker = [](int n) { return "Marker" + std::to_string(n); };
  auto table = [&](const std::string& key) { return TTavikGraph::GetMenuValue(key, value); };
  if (SameText(name, "PixelWidth")) {
    value = std::to_string(PlotWidth());
    return kMenuDone;
  }
  if (SameText(name, "PixelHeight")) {
    value = std::to_string(PlotHeight());
    return kMenuDone;
  }
  for (const char* axis : {":X", ":Y"}) {
    const bool y = axis[1] == 'Y';
    const int n = MatchWildcardIndex(name, std::string("Marker*") + axis);
    if (n < 0) continue;
    if (n == 0) {
      if (a == 0) return kMenuNotAvailable;
      value = FloatToEng(y ? markerY_[size_t(a - 1)] : markerX_[size_t(a - 1)]);
      return kMenuDone;
    }
    if (n > 2) return kMenuUnknownKey;
    value = FloatToEng(y ? markerY_[size_t(n - 1)] : markerX_[size_t(n - 1)]);
    return kMenuDone;
  }
  if (SameText(name, "Marker:DeltaX")) {
    value = FloatToEng(deltaX_);
    return kMenuDone;
  }
  if (SameText(name, "Marker:DeltaY")) {
    value = FloatToEng(deltaY_);
    return kMenuDone;
  }
  // Names read under another key of the table.
  std::string key = name;
  const char* metaEndings[] = {":_Step_:_Range_", ":_Step_", ":_Scroll_", ":_Range_", ":_Unit_"};
  if (SameText(name, "Marker") || SameText(name, "Marker:T") || SameText(name, "Marker:Trace")) {
    if (a == 0) return kMenuNotAvailable;
    key = SameText(name, "Marker") ? marker(a)
          : SameText(name, "Marker:T") ? prefix + marker(a) + ":T"
                                        : marker(a) + ":Trace";
  } else if (SameText(name, "Marker:_Items_") || MatchWildcardIndex(name, "Marker*:_Items_") >= 0) {
    key = "Marker1:_Items_";
  } else if (SameText(name, "Marker:_Unit_") || MatchWildcardIndex(name, "Marker*:_Unit_") >= 0) {
    key = "Marker1:_Unit_";
  } else if (SameText(name, "Marker:DeltaT")) {
    key = prefix + "Marker:DeltaT";
  } else if (MatchWildcardIndex(name, "Marker*:Trace:_Items_") >= 0) {
    key = "Marker1:Trace:_Items_";
  } else if (MatchWildcardIndex(name, "Marker*:Trace:_Unit_") >= 0) {
    key = "Marker1:Trace:_Unit_";
  } else {
    const int n = MatchWildcardIndex(name, "Marker*:T");
    if (n == 1 || n == 2) key = "Trace" + std::to_string(markerTrace_[size_t(n - 1)]) + ":" + marker(n) + ":T";
    for (const char* ending : metaEndings) {
      if (SameText(name, std::string("Marker:T") + ending) || SameText(name, std::string("Marker:DeltaT") + ending))
        key = prefix + "Marker1:T" + ending;
      const int m = MatchWildcardIndex(name, std::string("Marker*:T") + ending);
      if (m == 1 || m == 2)
        key = "Trace" + std::to_string(markerTrace_[size_t(m - 1)]) + ":Marker1:T" + ending;
    }
  }
  const int result = table(key);
  if (result != kMenuDone || value.empty()) {
    value.clear();
    return kMenuUnknownKey;
  }
  return kMenuDone;
}

// --- display keys ------------------------------------------------------------------

int TTavikXyTime::SetGridFlag(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  const bool on = IsOn(value);
  if (SameText(key, "Grid:X")) gridX_ = on;
  else if (SameText(key, "Grid:Y")) gridY_ = on;
  else if (SameText(key, "Grid:XZero")) gridXZero_ = on;
  else gridYZero_ = on;
  Draw(true);
  return result;
}

int TTavikXyTime::SetBorderColor(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result == kMenuDone) ApplyBorderColor(*shapeGraph_, value);
  return result;
}

int TTavikXyTime::SetBackground(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  const BackgroundScheme& scheme = SameText(value, "White") ? WhiteBackground() : BlackBackground();
  traceColor_ = scheme.trace1;
  trace2Color_ = scheme.trace2;
  if (scheme.background != paintBoxGraph_->Color()) {
    backgroundColor_ = scheme.background;
    paintBoxGraph_->SetColor(backgroundColor_);
    paintBoxTrigger_->SetColor(backgroundColor_);
    ApplyFontColors();
  }
  Draw(true);
  return result;
}

int TTavikXyTime::SetTrigger(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  trigger_ = IsOn(value);
  if (trigger_) {
    panelBottom_->SetHeight(kTriggerAreaHigh);
    panelTrigger_->Show();
  } else {
    panelTrigger_->Hide();
    panelBottom_->SetHeight(kTriggerAreaLow);
  }
  return result;
}

int TTavikXyTime::SetOperation(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  markerOperationXY_ = SameText(value, "XY");
  panelMarker_->SetHeight(markerOperationXY_ ? kMarkerPanelXy : kMarkerPanelTxy);
  return result;
}

int TTavikXyTime::SetSquare(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  square_ = IsOn(value);
  Draw(true);
  return result;
}

int TTavikXyTime::SetFront(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  const int f = StrToIntDef(value, 1);
  if (f != frontOrder_[0]) frontOrder_ = {f, frontOrder_[0]};
  Draw(true);
  return result;
}

int TTavikXyTime::SetTraceOn(const std::string&, int index, std::string value) {
  if (index < 1 || index > 2) return kMenuUnknownKey;
  Trace(index).on = IsOn(value);
  const int first = traces_[0].on ? 1 : traces_[1].on ? 2 : 1;
  for (int n = 1; n <= 2; ++n) {
    markerTrace_[size_t(n - 1)] = first;
    SetMenuEntry("Marker" + std::to_string(n) + ":Trace", std::to_string(first));
  }
  Draw(true);
  return kMenuDone;
}

int TTavikXyTime::SetStoredOnly(const std::string& key, int, std::string value) {
  return StoreMenuValue(key, value);
}

int TTavikXyTime::SetSearchSeparation(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  SetMenuEntry(key, FloatToStr(EngToFloatDef(value, 0)));
  peaks_.MarkStale();
  return result;
}

int TTavikXyTime::SetOffset(const std::string& key, int, std::string value) {
  (SameText(key, "Marker:XOffset") ? xOffset_ : yOffset_) = double(EngToFloatDef(value, 0));
  return kMenuDone;
}

int TTavikXyTime::SetMarkedPoint(const std::string& key, int, std::string value) {
  bool known = false;
  return markedPoints_.ApplyKey(key, value, known);
}

int TTavikXyTime::SetMarkedPointEdit(const std::string& key, int, std::string value) {
  const std::string given = value;
  const int result = StoreMenuValue(key, value);
  if (result == kMenuDone) markedPoints_.SetEditing(given == "On");
  return result;
}

}  // namespace tavik::graphs
