// TTavikWave: the setters of the marker, delta-marker, edit, peak-search and
// marked-point keys, the alias keys and the read side of the settings.

#include <algorithm>
#include <cmath>

#include "graphs/tavik_wave.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/peak_search.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

bool IsOn(const std::string& value) { return SameText(value, "On"); }

double Eng(const std::string& text, double def = 0) {
  return static_cast<double>(EngToFloatDef(text, def));
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool EndsWithText(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

std::string MarkerKey(int n, const char* suffix) { return "Marker" + std::to_string(n) + suffix; }

}  // namespace

namespace {

// Alias keys and the key each stands for, written and read alike.
const std::pair<const char*, const char*> kWaveAliases[] = {
    {"TraceVisible", "Trace1"},        {"Compression", "Trace1:Compression"},
    {"Envelope", "Trace1:Envelope"},   {"Z", "Trace1:Z"},
    {"Trace2:TraceVisible", "Trace2"}, {"XGridVisible", "Grid:X"},
    {"YGridVisible", "Grid:Y"},        {"XZeroGridVisible", "Grid:XZero"},
    {"YZeroGridVisible", "Grid:YZero"}, {"FrontTrace", "Trace:Front"},
    {"ActiveMarker", "Marker:Active"}};

}  // namespace

std::string_view WaveAliasTarget(std::string_view name) {
  for (const auto& [alias, canonical] : kWaveAliases)
    if (SameText(name, alias)) return canonical;
  return {};
}

void TTavikWave::NotifyMarkerAliases() {
  for (const char* key : {"Marker:Trace", "Marker:X", "Marker:Y"}) SetMenuEntry(key, "");
}

// DrawMarker with both markers switched off for the call, which erases both.
void TTavikWave::DrawMarkerErased() {
  std::array<bool, 2> on = markerOn_;
  markerOn_ = {false, false};
  DrawMarker();
  markerOn_ = on;
}

int TTavikWave::SetMarkerActive(std::string value) {
  int r = StoreMenuValue("Marker:Active", value);
  if (r != kMenuDone) return r;
  activeMarker_ = std::clamp(StrToIntDef(value, 1), 0, 2);
  if (edit_ && activeMarker_ != 0)
    SetMenuEntry("Edit:Y", FloatToEng(markerY_[activeMarker_ - 1]));
  NotifyMarkerAliases();
  DrawMarkerErased();
  DrawMarker();
  return kMenuDone;
}

int TTavikWave::SetMarkerOn(int n, std::string value) {
  int r = StoreMenuValue(MarkerKey(n, ""), value);
  if (r != kMenuDone) return r;
  if (IsOn(value)) {
    markerOn_[n - 1] = true;
    if (activeMarker_ == 0) {
      activeMarker_ = n;
      SetMenuEntry("Marker:Active", std::to_string(n));
      NotifyMarkerAliases();
    }
  } else {
    markerOn_[n - 1] = false;
    if (n == activeMarker_) {
      int next = 0;
      for (int k : {n + 1, 1})
        for (int m = k; m <= (k == 1 ? n - 1 : 2) && next == 0; ++m)
          if (markerOn_[m - 1]) next = m;
      activeMarker_ = next;
      SetMenuEntry("Marker:Active", std::to_string(next));
      NotifyMarkerAliases();
      DrawMarkerErased();
    }
  }
  DrawMarker();
  return kMenuDone;
}

int TTavikWave::SetMarkerTrace(int n, std::string value) {
  int r = StoreMenuValue(MarkerKey(n, ":Trace"), value);
  if (r != kMenuDone) return r;
  markerTrace_[n - 1] = StrToIntDef(value, 1);
  peaks_.MarkStale();
  DrawMarker();
  SetMenuEntry("Marker:Trace", "");
  return kMenuDone;
}

int TTavikWave::SetMarkerX(int n, std::string value) {
  if (header_.xNum == 0) return kMenuNotAvailable;
  std::string key = MarkerKey(n, ":X");
  int r = StoreMenuValue(key, value);
  if (r != kMenuDone) return r;
  int width = PlotWidth();
  auto outside = [&](int32_t i) { return XnToXp(i) != XnToXpClip(i); };
  auto pullInside = [&](int32_t i) {
    if (XnToXp(i) < XnToXpClip(i)) return XpToXnFree(XnToXpClip(i));
    return XpToXnFree(XnToXpClip(i) + 1) - 1;
  };
  int32_t i = ZeroXToXnFree(Eng(value) - XWithT(0));
  int32_t j = ZeroXToXnFree(markerX_[n - 1]);
  if (!Linked() && outside(i) && outside(j)) i = pullInside(i);
  markerX_[n - 1] = ZeroXnToX(i);
  value = FloatToEng(XWithT(markerX_[n - 1]));
  if (!Linked() && outside(i)) {
    int32_t d = XnToXpFree(i) - XnToXpClip(i);
    if (d < 0) d -= width / 10;
    if (d > 0) d += width / 10;
    SetXStart(FloatToEng(XWithT(ZeroXnToX(XpToXnFree(d)))));
    i = ZeroXToXnFree(markerX_[n - 1]);
    if (outside(i)) i = pullInside(i);
    markerX_[n - 1] = ZeroXnToX(i);
    value = FloatToEng(XWithT(markerX_[n - 1]));
  }
  if (header_.xNum > 0 && !Linked() && OnMarkerXChange) OnMarkerXChange(*this, n);
  DrawMarker();
  SetMenuEntry(key, value);
  SetMenuEntry("Marker:X", "");
  markerFraction_[n - 1] =
      width < 2 ? 0 : double(XnToXpClip(ZeroXToXnFree(markerX_[n - 1]))) / (width - 1);
  return kMenuDone;
}

int TTavikWave::SetDeltaMarker(std::string value) {
  int r = StoreMenuValue("Marker:DeltaMarker", value);
  if (r != kMenuDone) return r;
  if (!IsOn(value)) {
    deltaMarker_ = false;
    DrawMarker();
    return kMenuDone;
  }
  if (activeMarker_ == 0) return kMenuNotAvailable;
  deltaMarker_ = true;
  deltaX_ = markerX_[activeMarker_ - 1];
  SetMenuEntry("Marker:DeltaX", FloatToEng(XWithT(deltaX_)));
  deltaY_ = markerY_[activeMarker_ - 1];
  SetMenuEntry("Marker:DeltaY", FloatToEng(deltaY_));
  if (header_.xNum > 0 && !Linked() && OnDeltaXChange) OnDeltaXChange(*this);
  DrawMarker();
  return kMenuDone;
}

int TTavikWave::SetDeltaX(std::string value) {
  if (header_.xNum == 0) return kMenuNotAvailable;
  int r = StoreMenuValue("Marker:DeltaX", value);
  if (r != kMenuDone) return r;
  deltaX_ = ZeroXnToX(ZeroXToXnFree(Eng(value) - XWithT(0)));
  value = FloatToEng(XWithT(deltaX_));
  if (activeMarker_ != 0 && !edit_) {
    deltaY_ = ReadY(deltaX_, DataTrace(activeMarker_), MarkerCompression(activeMarker_));
    SetMenuEntry("Marker:DeltaY", FloatToEng(deltaY_));
  }
  if (header_.xNum > 0 && !Linked() && OnDeltaXChange) OnDeltaXChange(*this);
  DrawMarker();
  SetMenuEntry("Marker:DeltaX", value);
  return kMenuDone;
}

int TTavikWave::ResetDelta() {
  int a = activeMarker_;
  if (a == 0) return kMenuNotAvailable;
  deltaMarker_ = true;
  SetMenuEntry("Marker:DeltaMarker", "On");
  deltaX_ = markerX_[a - 1];
  SetMenuEntry("Marker:DeltaX", FloatToEng(XWithT(deltaX_)));
  deltaY_ = markerY_[a - 1];
  SetMenuEntry("Marker:DeltaY", FloatToEng(deltaY_));
  if (edit_) SetMenuEntry("Edit:DeltaY", FloatToEng(deltaY_));
  if (header_.xNum > 0 && !Linked() && OnDeltaXChange) OnDeltaXChange(*this);
  DrawMarker();
  return kMenuDone;
}

int TTavikWave::ToggleDelta() {
  int a = activeMarker_;
  if (a == 0) return kMenuNotAvailable;
  deltaMarker_ = true;
  SetMenuEntry("Marker:DeltaMarker", "On");
  std::swap(deltaX_, markerX_[a - 1]);
  SetMenuEntry("Marker:DeltaX", FloatToEng(XWithT(deltaX_)));
  SetMenuEntry(MarkerKey(a, ":X"), FloatToEng(XWithT(markerX_[a - 1])));
  SetMenuEntry("Marker:X", "");
  std::swap(deltaY_, markerY_[a - 1]);
  SetMenuEntry("Marker:DeltaY", FloatToEng(deltaY_));
  if (edit_) SetMenuEntry("Edit:DeltaY", FloatToEng(deltaY_));
  SetMenuEntry(MarkerKey(a, ":Y"), FloatToEng(markerY_[a - 1]));
  SetMenuEntry("Marker:Y", "");
  if (edit_) SetMenuEntry("Edit:Y", FloatToEng(markerY_[a - 1]));
  if (header_.xNum > 0 && !Linked()) {
    if (OnMarkerXChange) OnMarkerXChange(*this, a);
    if (OnDeltaXChange) OnDeltaXChange(*this);
  }
  DrawMarker();
  return kMenuDone;
}

int TTavikWave::SetEdit(const std::string& key, std::string value) {
  int r = StoreMenuValue(key, value);
  if (r != kMenuDone) return r;
  int a = activeMarker_;
  if (SameText(key, "Edit")) {
    bool was = edit_;
    edit_ = IsOn(value);
    if (edit_ && !was && a != 0) SetMenuEntry("Edit:Y", FloatToEng(markerY_[a - 1]));
    ReasonScope reason(*this, REASON_USER);
    Draw(true);
    return kMenuDone;
  }
  double v = Eng(value);
  value = FloatToEng(v);
  if (SameText(key, "Edit:Y")) {
    if (a == 0) return kMenuNotAvailable;
    markerY_[a - 1] = v;
    SetMenuEntry(MarkerKey(a, ":Y"), value);
    SetMenuEntry("Marker:Y", "");
  } else {
    deltaY_ = v;
    SetMenuEntry("Marker:DeltaY", value);
  }
  DrawMarker();
  SetMenuEntry(key, value);
  return kMenuDone;
}

// Peaks.

void TTavikWave::RebuildPeakTable() {
  int width = PlotWidth();
  const TraceBuffers& buffers = traces_[DataTrace(activeMarker_) - 1];
  peaks_.Build(width, buffers.dataMax.data(), buffers.mask.data(),
               PeakLists::Separation(width, Eng(settings_.Value("Marker:SearchSeparation"))));
}

// Moves the active marker to the largest (or smallest) value of a column.
int TTavikWave::MoveActiveToColumn(int column, bool useMin) {
  int a = activeMarker_;
  int trace = DataTrace(a);
  int nMin = 0, nMax = 0;
  double min = 0, max = 0;
  DoGetMinMax(trace, FrameZ(trace), XpToXn(column), XpToXnMax(column), nMin, nMax, min, max);
  return SetMarkerX(a, FloatToEng(XWithT(ZeroXnToX(useMin ? nMin : nMax))));
}

int TTavikWave::PeakCommand(const std::string& key, const std::string& value) {
  if (header_.xNum == 0 || activeMarker_ == 0) return kMenuNotAvailable;
  if (peaks_.Stale()) RebuildPeakTable();
  int32_t column = -1;
  if (SameText(key, "Marker:SearchMax")) {
    column = peaks_.Highest();
  } else {
    int32_t c = std::clamp(XnToXpClip(ZeroXToXnFree(markerX_[activeMarker_ - 1])), 0, std::max(0, PlotWidth() - 1));
    column = peaks_.Step(SameText(key, "Marker:YPeak"), c, value);
  }
  if (column < 0) return kMenuDone;
  return MoveActiveToColumn(column, false);
}

int TTavikWave::SearchMin(const std::string& value) {
  if (header_.xNum == 0 || activeMarker_ == 0) return kMenuNotAvailable;
  int width = PlotWidth();
  if (width <= 0) return kMenuDone;
  int32_t a = 0;
  if (!value.empty() && Eng(value) > view_.areaXStart)
    a = std::min(XnToXpClip(ZeroXToXnFree(Eng(value))), width - 1);
  const TraceBuffers& buffers = traces_[DataTrace(activeMarker_) - 1];
  int32_t minIndex = -1, maxIndex = -1;
  double min = 0, max = 0;
  MaskedBuf2GetMinMax(width, buffers.dataMin.data(), buffers.dataMax.data(), buffers.mask.data(),
                      a, width - 1, minIndex, maxIndex, min, max);
  if (minIndex < 0) return kMenuDone;
  return MoveActiveToColumn(minIndex, true);
}

// The dispatcher of the marker family; known tells whether a row matched.
int TTavikWave::DispatchMarkerKey(const std::string& name, const std::string& value, bool& known) {
  known = true;
  std::string v = value;
  struct Exact {
    const char* key;
    int (*apply)(TTavikWave& g, const std::string& key, const std::string& value);
  };
  static const Exact kExact[] = {
      {"Marker:Active", [](TTavikWave& g, const std::string&, const std::string& v) { return g.SetMarkerActive(v); }},
      {"Marker:DeltaX", [](TTavikWave& g, const std::string&, const std::string& v) { return g.SetDeltaX(v); }},
      {"Marker:DeltaY", [](TTavikWave& g, const std::string&, const std::string& v) {
         std::string s = v;
         int r = g.StoreMenuValue("Marker:DeltaY", s);
         if (r != kMenuDone) return r;
         s = FloatToEng(Eng(s));
         g.deltaY_ = Eng(s);
         g.DrawMarker();
         g.SetMenuEntry("Marker:DeltaY", s);
         return kMenuDone; }},
      {"Marker:DeltaMarker", [](TTavikWave& g, const std::string&, const std::string& v) { return g.SetDeltaMarker(v); }},
      {"Marker:ResetDelta", [](TTavikWave& g, const std::string&, const std::string&) { return g.ResetDelta(); }},
      {"Marker:ToggleDelta", [](TTavikWave& g, const std::string&, const std::string&) { return g.ToggleDelta(); }},
      {"Marker:XPeak", [](TTavikWave& g, const std::string& k, const std::string& v) { return g.PeakCommand(k, v); }},
      {"Marker:YPeak", [](TTavikWave& g, const std::string& k, const std::string& v) { return g.PeakCommand(k, v); }},
      {"Marker:SearchMax", [](TTavikWave& g, const std::string& k, const std::string& v) { return g.PeakCommand(k, v); }},
      {"Marker:SearchMin", [](TTavikWave& g, const std::string&, const std::string& v) { return g.SearchMin(v); }},
      {"Marker:SearchSeparation", [](TTavikWave& g, const std::string& k, const std::string& v) {
         std::string s = v;
         int r = g.StoreMenuValue(k, s);
         if (r != kMenuDone) return r;
         g.SetMenuEntry(k, FloatToStr(EngToFloatDef(s, 0)));
         g.peaks_.MarkStale();
         return kMenuDone; }},
      {"Edit", [](TTavikWave& g, const std::string& k, const std::string& v) { return g.SetEdit(k, v); }},
      {"Edit:Y", [](TTavikWave& g, const std::string& k, const std::string& v) { return g.SetEdit(k, v); }},
      {"Edit:DeltaY", [](TTavikWave& g, const std::string& k, const std::string& v) { return g.SetEdit(k, v); }},
      {"MarkedPt:Edit", [](TTavikWave& g, const std::string& k, const std::string& v) {
         std::string s = v;
         int r = g.StoreMenuValue(k, s);
         if (r == kMenuDone) g.markedPoints_.SetEditing(v == "On");
         return r; }},
      {"Marker:YOffset", [](TTavikWave& g, const std::string&, const std::string& v) {
         g.yOffset_ = Eng(v);
         return kMenuDone; }},
  };
  for (const Exact& row : kExact)
    if (SameText(name, row.key)) return row.apply(*this, row.key, v);

  // The numbered marker keys; "Marker" and "Marker:..." address the active marker.
  struct Pattern {
    const char* pattern;
    int (TTavikWave::*apply)(int n, std::string value);
  };
  static const Pattern kPatterns[] = {{"Marker*", &TTavikWave::SetMarkerOn},
                                      {"Marker*:Trace", &TTavikWave::SetMarkerTrace},
                                      {"Marker*:X", &TTavikWave::SetMarkerX}};
  for (const Pattern& row : kPatterns) {
    int32_t index = MatchWildcardIndex(name, row.pattern);
    if (index < 0) continue;
    bool addressesActive = std::string_view(row.pattern) == "Marker*" ? SameText(name, "Marker")
                                                                      : StartsWithText(name, "Marker:");
    int n = index;
    if (addressesActive) {
      if (activeMarker_ == 0) return kMenuNotAvailable;
      n = activeMarker_;
    }
    if (n != 1 && n != 2) return kMenuUnknownKey;
    return (this->*row.apply)(n, v);
  }
  known = false;
  return markedPoints_.ApplyKey(name, value, known);
}

int TTavikWave::GetMenuValue(const std::string& name, std::string& value) const {
  value.clear();
  int a = activeMarker_;
  if (SameText(name, "PixelWidth")) {
    value = std::to_string(PlotWidth());
    return kMenuDone;
  }
  if (SameText(name, "PixelHeight")) {
    value = std::to_string(PlotHeight());
    return kMenuDone;
  }
  if (MatchWildcardIndex(name, "Marker*:Y") >= 0) {
    int n = StartsWithText(name, "Marker:") ? a : MatchWildcardIndex(name, "Marker*:Y");
    if (StartsWithText(name, "Marker:") && a == 0) return kMenuNotAvailable;
    if (n != 1 && n != 2) return kMenuUnknownKey;
    value = FloatToEng(markerY_[n - 1]);
    return kMenuDone;
  }
  if (SameText(name, "Marker:DeltaY")) {
    value = FloatToEng(deltaY_);
    return kMenuDone;
  }
  std::string key = name;
  auto activeKey = [&](const char* suffix) -> bool {
    if (a == 0) return false;
    key = MarkerKey(a, suffix);
    return true;
  };
  if (SameText(name, "Marker")) {
    if (!activeKey("")) return kMenuNotAvailable;
  } else if (SameText(name, "Marker:X")) {
    if (!activeKey(":X")) return kMenuNotAvailable;
  } else if (SameText(name, "Marker:Trace")) {
    if (!activeKey(":Trace")) return kMenuNotAvailable;
  } else if (MatchWildcardIndex(name, "Marker*:_Items_") >= 0) {
    key = "Marker1:_Items_";
  } else if (MatchWildcardIndex(name, "Marker*:_Unit_") >= 0) {
    key = "Marker1:_Unit_";
  } else {
    bool done = false;
    for (const char* meta : {":_Step_:_Range_", ":_Step_", ":_Scroll_", ":_Range_", ":_Unit_", ":_Items_"}) {
      for (const char* base : {"Marker*:X", "Marker*:Trace"})
        if (!done && MatchWildcardIndex(name, std::string(base) + meta) >= 0) {
          key = std::string(std::string_view(base) == "Marker*:X" ? "Marker1:X" : "Marker1:Trace") + meta;
          done = true;
        }
      if (!done && SameText(name, std::string("Marker:DeltaX") + meta) &&
          std::string_view(meta) != ":_Items_") {
        key = std::string("Marker1:X") + meta;
        done = true;
      }
    }
    for (const auto& [alias, canonical] : kWaveAliases) {
      if (done) break;
      if (SameText(name, alias)) {
        key = canonical;
        done = true;
      } else if (EndsWithText(name, ":_Items_") && SameText(name, std::string(alias) + ":_Items_")) {
        key = std::string(canonical) + ":_Items_";
        done = true;
      } else if (SameText(alias, "Z")) {
        for (const char* meta : {":_Step_:_Range_", ":_Step_", ":_Scroll_", ":_Range_", ":_Unit_"})
          if (SameText(name, std::string("Z") + meta)) {
            key = std::string("Trace1:Z") + meta;
            done = true;
          }
      }
    }
  }
  return TTavikGraph::GetMenuValue(key, value);
}

}  // namespace tavik::graphs
