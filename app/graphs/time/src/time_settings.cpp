// TTavikTime: the default settings table, the setters and the key
// translations of GetMenuValue.

#include <algorithm>

#include "graphs/border_color.h"
#include "graphs/default_rows.h"
#include "graphs/graph_colors.h"
#include "graphs/tavik_time.h"
#include "tavik/eng_format.h"
#include "tavik/range_entries.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

constexpr const char* kOffOn = kOffOnItems;

const DefaultRow kDefaults[] = {
    {"BorderColor", "None", kBorderColorItems, nullptr},
    {"BackgroundColor", "Black", "Black,White", nullptr},
    {"Z", "0", nullptr, "INT,0,0"},
    {"Scale:Square", "Off", kOffOn, nullptr},
    {"Marker:Active", "1", "0,1,2", nullptr},
    {"Marker1", "Off", kOffOn, nullptr},
    {"Marker2", "Off", kOffOn, nullptr},
    {"Marker1:T", "0", nullptr, "ENG,0,0"},
    {"Marker2:T", "0", nullptr, "ENG,0,0"},
    {"Marker:DeltaT", "0", nullptr, nullptr},
    {"Marker:DeltaMarker", "Off", kOffOn, nullptr},
};

double Eng(const std::string& value) { return static_cast<double>(EngToFloatDef(value, 0)); }

std::string MarkerKey(int n, const char* suffix = "") { return "Marker" + std::to_string(n) + suffix; }

}  // namespace

void TTavikTime::FillDefaultSettings(TMyStringList& settings) {
  ClearHeader();
  for (const DefaultRow& row : kDefaults) AddDefaultRow(settings, row);
}

void TTavikTime::FillHeaderRanges(TMyStringList& settings) {
  ClearHeader();
  SetMenuRange(settings, "Z", kRangeInt, 0, 0);
  SetMenuRange(settings, "Marker1:T", kRangeEng, 0, 0);
  SetMenuRange(settings, "Marker2:T", kRangeEng, 0, 0);
}

void TTavikTime::DefaultsApplied() { markerFraction_ = {0, 0}; }

int TTavikTime::DispatchMenuValue(const std::string& name, const std::string& value) {
  if (IsStepKey(name)) return WriteStepEntry(settings_, name, value, "T");
  using Setter = int (TTavikTime::*)(const std::string&, std::string);
  const std::pair<const char*, Setter> fixed[] = {
      {"BorderColor", &TTavikTime::SetBorderColor},
      {"BackgroundColor", &TTavikTime::SetBackgroundColor},
      {"Z", &TTavikTime::SetZ},
      {"Scale:Square", &TTavikTime::SetSquare},
      {"Marker:Active", &TTavikTime::SetMarkerActive},
      {"Marker:DeltaT", &TTavikTime::SetDeltaT},
      {"Marker:DeltaX", &TTavikTime::SetDeltaValue},
      {"Marker:DeltaY", &TTavikTime::SetDeltaValue},
      {"Marker:DeltaMarker", &TTavikTime::SetDeltaMarker},
      {"Marker:ResetDelta", &TTavikTime::ResetDelta},
      {"Marker:ToggleDelta", &TTavikTime::ToggleDelta},
  };
  for (const auto& [key, setter] : fixed)
    if (SameText(name, key)) return (this->*setter)(key, value);
  if (MatchWildcardIndex(name, "Marker*") >= 0) return SetMarkerOn(name, value);
  if (MatchWildcardIndex(name, "Marker*:T") >= 0) return SetMarkerTime(name, value);
  return kMenuUnknownKey;
}

int TTavikTime::MarkerOfKey(const std::string& name) const {
  const std::string head = name.substr(0, name.find(':'));
  if (SameText(head, "Marker")) return activeMarker_;
  const int n = StrToIntDef(std::string_view(head).substr(6), 0);
  return n == 1 || n == 2 ? n : -1;
}

int TTavikTime::SetBorderColor(const std::string& name, std::string value) {
  int r = StoreMenuValue(name, value);
  if (r == kMenuDone) ApplyBorderColor(*shapeGraph_, value);
  return r;
}

int TTavikTime::SetBackgroundColor(const std::string& name, std::string value) {
  int r = StoreMenuValue(name, value);
  if (r != kMenuDone) return r;
  scheme_ = SchemeByName(value).value_or(scheme_);
  if (paintBoxGraph_->Color() == scheme_.background) return r;
  paintBoxGraph_->SetColor(scheme_.background);
  paintBoxGraph_->SetFontColor(Font().color);
  for (ui::TCanvas* canvas : {&gridCanvas_, &workCanvas_, &outputCanvas_}) {
    canvas->brush.color = scheme_.background;
    canvas->font = paintBoxGraph_->Font();
  }
  Draw(true);
  return r;
}

int TTavikTime::SetZ(const std::string& name, std::string value) {
  int r = StoreMenuValue(name, value);
  if (r != kMenuDone) return r;
  z_ = StrToIntDef(value, 0);
  if (time_.tNum > 0 && !Linked() && OnMarkerZChange) OnMarkerZChange(*this);
  ReasonScope reason(*this, REASON_Z);
  Draw(true);
  return r;
}

int TTavikTime::SetSquare(const std::string& name, std::string value) {
  int r = StoreMenuValue(name, value);
  if (r != kMenuDone) return r;
  square_ = value == "On";
  Draw(true);
  return r;
}

void TTavikTime::ReportActive() {
  SetMenuEntry("Marker:Active", std::to_string(activeMarker_));
  for (const char* key : {"Marker:T", "Marker:X", "Marker:Y"}) SetMenuEntry(key, "");
}

void TTavikTime::RedrawAllMarkers() {
  const std::array<bool, 2> on = markerOn_;
  markerOn_ = {false, false};
  DrawMarker();
  markerOn_ = on;
  DrawMarker();
}

int TTavikTime::SetMarkerActive(const std::string& name, std::string value) {
  int r = StoreMenuValue(name, value);
  if (r != kMenuDone) return r;
  activeMarker_ = StrToIntDef(value, 1);
  for (const char* key : {"Marker:T", "Marker:X", "Marker:Y"}) SetMenuEntry(key, "");
  RedrawAllMarkers();
  return r;
}

int TTavikTime::SetMarkerOn(const std::string& name, std::string value) {
  const int n = MarkerOfKey(name);
  if (n == 0) return kMenuNotAvailable;
  if (n < 0) return kMenuUnknownKey;
  int r = StoreMenuValue(MarkerKey(n), value);
  if (r != kMenuDone) return r;
  if (value != "On") {
    markerOn_[n - 1] = false;
    if (activeMarker_ == n) {
      activeMarker_ = 0;
      for (int k : {n + 1, 2, 1})
        if (k >= 1 && k <= 2 && k != n && markerOn_[k - 1] && activeMarker_ == 0) activeMarker_ = k;
      ReportActive();
      RedrawAllMarkers();
    }
  } else {
    markerOn_[n - 1] = true;
    if (activeMarker_ == 0) {
      activeMarker_ = n;
      ReportActive();
    }
  }
  DrawMarker();
  return r;
}

int TTavikTime::SetMarkerTime(const std::string& name, std::string value) {
  const int n = MarkerOfKey(name);
  if (n == 0) return kMenuNotAvailable;
  if (n < 0) return kMenuUnknownKey;
  if (time_.tNum == 0) return kMenuNotAvailable;
  const std::string key = MarkerKey(n, ":T");
  int r = StoreMenuValue(key, value);
  if (r != kMenuDone) return r;
  markerT_[n - 1] = TnToT(TToTn(Eng(value)));
  value = FloatToEng(markerT_[n - 1]);
  if (!Linked() && OnMarkerTChange) OnMarkerTChange(*this, n);
  DrawMarker();
  SetMenuEntry(key, value);
  SetMenuEntry("Marker:T", "");
  markerFraction_[n - 1] = time_.tNum >= 2 ? double(TToTn(markerT_[n - 1])) / (time_.tNum - 1) : 0;
  return r;
}

int TTavikTime::SetDeltaT(const std::string& name, std::string value) {
  if (time_.tNum == 0) return kMenuNotAvailable;
  int r = StoreMenuValue(name, value);
  if (r != kMenuDone) return r;
  deltaT_ = TnToT(TToTn(Eng(value)));
  value = FloatToEng(deltaT_);
  const int32_t i = TToTn(deltaT_);
  deltaX_ = ValueAt(1, i);
  SetMenuEntry("Marker:DeltaX", FloatToEng(deltaX_));
  deltaY_ = ValueAt(2, i);
  SetMenuEntry("Marker:DeltaY", FloatToEng(deltaY_));
  if (time_.tNum > 0 && !Linked() && OnDeltaTChange) OnDeltaTChange(*this);
  DrawMarker();
  SetMenuEntry("Marker:DeltaT", value);
  return r;
}

int TTavikTime::SetDeltaValue(const std::string& name, std::string value) {
  int r = StoreMenuValue(name, value);
  if (r != kMenuDone) return r;
  (name == "Marker:DeltaX" ? deltaX_ : deltaY_) = Eng(value);
  DrawMarker();
  SetMenuEntry(name, value);
  return r;
}

void TTavikTime::TurnOnDelta() {
  const int a = activeMarker_;
  deltaOn_ = true;
  deltaT_ = markerT_[a - 1];
  deltaX_ = markerX_[a - 1];
  deltaY_ = markerY_[a - 1];
  SetMenuEntry("Marker:DeltaT", FloatToEng(deltaT_));
  SetMenuEntry("Marker:DeltaX", FloatToEng(deltaX_));
  SetMenuEntry("Marker:DeltaY", FloatToEng(deltaY_));
  if (time_.tNum > 0 && !Linked() && OnDeltaTChange) OnDeltaTChange(*this);
  DrawMarker();
}

int TTavikTime::SetDeltaMarker(const std::string& name, std::string value) {
  int r = StoreMenuValue(name, value);
  if (r != kMenuDone) return r;
  if (value != "On") {
    deltaOn_ = false;
    DrawMarker();
    return r;
  }
  if (activeMarker_ == 0) return kMenuNotAvailable;
  TurnOnDelta();
  return r;
}

int TTavikTime::ResetDelta(const std::string&, std::string) {
  if (activeMarker_ == 0) return kMenuNotAvailable;
  deltaOn_ = true;
  SetMenuEntry("Marker:DeltaMarker", "On");
  TurnOnDelta();
  return kMenuDone;
}

int TTavikTime::ToggleDelta(const std::string&, std::string) {
  const int a = activeMarker_;
  if (a == 0) return kMenuNotAvailable;
  deltaOn_ = true;
  SetMenuEntry("Marker:DeltaMarker", "On");
  struct Axis {
    const char* letter;
    double& reference;
    double& marker;
  };
  const Axis axes[] = {{"T", deltaT_, markerT_[a - 1]}, {"X", deltaX_, markerX_[a - 1]}, {"Y", deltaY_, markerY_[a - 1]}};
  for (const Axis& axis : axes) {
    std::swap(axis.reference, axis.marker);
    const std::string suffix = std::string(":") + axis.letter;
    SetMenuEntry("Marker:Delta" + std::string(axis.letter), FloatToEng(axis.reference));
    SetMenuEntry(MarkerKey(a, suffix.c_str()), FloatToEng(axis.marker));
    SetMenuEntry("Marker" + suffix, "");
  }
  // The marker keeps its new place on the time axis when the axis changes.
  markerFraction_[a - 1] = time_.tNum >= 2 ? double(TToTn(markerT_[a - 1])) / (time_.tNum - 1) : 0;
  if (time_.tNum > 0 && !Linked()) {
    if (OnMarkerTChange) OnMarkerTChange(*this, a);
    if (OnDeltaTChange) OnDeltaTChange(*this);
  }
  DrawMarker();
  return kMenuDone;
}

int TTavikTime::GetMenuValue(const std::string& name, std::string& value) const {
  value.clear();
  if (SameText(name, "PixelWidth") || SameText(name, "PixelHeight")) {
    value = std::to_string(SameText(name, "PixelWidth") ? PlotWidth() : PlotHeight());
    return kMenuDone;
  }
  const int a = activeMarker_;
  for (const char* axis : {"X", "Y"}) {
    const bool x = axis[0] == 'X';
    const std::string suffix = std::string(":") + axis;
    if (SameText(name, "Marker" + suffix)) {
      if (a == 0) return kMenuNotAvailable;
      value = FloatToEng(x ? markerX_[a - 1] : markerY_[a - 1]);
      return kMenuDone;
    }
    if (SameText(name, "Marker:Delta" + std::string(axis))) {
      value = FloatToEng(x ? deltaX_ : deltaY_);
      return kMenuDone;
    }
    const int n = MatchWildcardIndex(name, "Marker*" + suffix);
    if (n >= 0) {
      if (n != 1 && n != 2) return kMenuUnknownKey;
      value = FloatToEng(x ? markerX_[n - 1] : markerY_[n - 1]);
      return kMenuDone;
    }
  }
  std::string key = MarkerMetaKey(name, "T");
  if (key.empty() && (SameText(name, "Marker") || SameText(name, "Marker:T"))) {
    if (a == 0) return kMenuNotAvailable;
    key = SameText(name, "Marker") ? MarkerKey(a) : MarkerKey(a, ":T");
  }
  if (key.empty()) key = name;
  TTavikGraph::GetMenuValue(key, value);
  return value.empty() ? kMenuUnknownKey : kMenuDone;
}

}  // namespace tavik::graphs
