// TTavikXyTime: the state of the two T markers and of the delta reference
// and the keys that set it. A marker sits on a point of its trace, chosen by
// time (TXY mode) or by X (XY mode).

#include <algorithm>

#include "graphs/marker_reference.h"
#include "graphs/tavik_xytime.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

std::string MarkerKey(int n, const char* rest = "") { return "Marker" + std::to_string(n) + rest; }
std::string TraceKey(int t, const std::string& rest) { return "Trace" + std::to_string(t) + ":" + rest; }

}  // namespace

int TTavikXyTime::CurrentTrace() const {
  return activeMarker_ == 0 ? 1 : markerTrace_[size_t(activeMarker_ - 1)];
}

void TTavikXyTime::EchoActiveMarkerKeys() {
  for (const char* key : {"Marker:Trace", "Marker:X", "Marker:Y"}) SetMenuEntry(key, "");
}

int TTavikXyTime::SetMarkerActive(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  activeMarker_ = std::clamp(StrToIntDef(value, 1), 0, 2);
  EchoActiveMarkerKeys();
  EraseMarkerIcons();
  DrawMarker();
  return result;
}

int TTavikXyTime::SetMarkerOnOff(const std::string&, int index, std::string value) {
  if (index > 2) return kMenuUnknownKey;
  const int n = index == 0 ? activeMarker_ : index;
  if (n == 0) return kMenuNotAvailable;
  const int result = StoreMenuValue(MarkerKey(n), value);
  if (result != kMenuDone) return result;
  if (SameText(value, "On")) {
    markerOn_[size_t(n - 1)] = true;
    if (activeMarker_ == 0) {
      activeMarker_ = n;
      SetMenuEntry("Marker:Active", std::to_string(n));
      EchoActiveMarkerKeys();
    }
  } else {
    markerOn_[size_t(n - 1)] = false;
    if (activeMarker_ == n) {
      const int other = n == 1 ? 2 : 1;
      activeMarker_ = markerOn_[size_t(other - 1)] ? other : 0;
      SetMenuEntry("Marker:Active", std::to_string(activeMarker_));
      EchoActiveMarkerKeys();
    }
    EraseMarkerIcons();
  }
  DrawMarker();
  return result;
}

int TTavikXyTime::SetMarkerTrace(const std::string&, int index, std::string value) {
  if (index > 2) return kMenuUnknownKey;
  const int n = index == 0 ? activeMarker_ : index;
  if (n == 0) return kMenuNotAvailable;
  const int result = StoreMenuValue(MarkerKey(n, ":Trace"), value);
  if (result != kMenuDone) return result;
  markerTrace_[size_t(n - 1)] = StrToIntDef(value, 1) == 2 ? 2 : 1;
  peaks_.MarkStale();
  DrawMarker();
  for (const char* key : {"Marker:Trace", "Marker:T:_Step_", "Marker:T:_Step_:_Range_"}) SetMenuEntry(key, "");
  return result;
}

int TTavikXyTime::SetMarkerT(const std::string&, int index, std::string value) {
  if (index > 2) return kMenuUnknownKey;
  const int n = index == 0 ? activeMarker_ : index;
  if (n == 0) return kMenuNotAvailable;
  const size_t k = size_t(n - 1);
  const int t = markerTrace_[k];
  const XyTrace& trace = Trace(t);
  if (trace.tNum <= 0) return kMenuNotAvailable;
  const int result = StoreMenuValue(TraceKey(t, MarkerKey(n, ":T")), value);
  if (result != kMenuDone) return result;
  const double wanted = double(EngToFloatDef(value, 0));
  int32_t i = TToTn(t, wanted);
  if (markerOperationXY_ && scrolling_) {
    // Every knob step moves the marker by at least one point.
    const double old = markerT_[k];
    if (i == TToTn(t, old) && FloatToEng(old) != FloatToEng(wanted))
      i = std::clamp(wanted >= old ? i + 1 : i - 1, 0, trace.tNum - 1);
  }
  markerT_[k] = TnToT(t, i);
  value = FloatToEng(markerT_[k]);
  const double x = PointX(t, i);
  if (markerOperationXY_ && !Linked()) {
    // Scroll the view to bring the point in, a tenth of the width to spare.
    const int32_t free = XToXpFree(x), clipped = XToXpClip(x);
    if (free != clipped) {
      int32_t d = free - clipped;
      const int32_t spare = PlotWidth() / 10;
      if (d < 0)
        d -= spare;
      else if (d >= 1)
        d += spare;
      ApplyStart(false, XpToX(d));
    }
  }
  markerX_[k] = x;
  markerY_[k] = PointY(t, i);
  if (!Linked() && OnMarkerTChange) OnMarkerTChange(*this, n, activeMarker_, trace.tUnit, markerT_[k]);
  DrawMarker();
  SetMenuEntry(MarkerKey(n, ":T"), value);
  SetMenuEntry("Marker:T", "");
  SetMenuEntry(TraceKey(t, MarkerKey(n, ":T")), value);
  SetMenuEntry(TraceKey(t, "Marker:T"), "");
  SetMenuEntry(MarkerKey(n, ":X"), FloatToEng(markerX_[k]));
  SetMenuEntry(MarkerKey(n, ":Y"), FloatToEng(markerY_[k]));
  SetMenuEntry("Marker:X", "");
  SetMenuEntry("Marker:Y", "");
  markerRelT_[k] = trace.tScale == 0 ? 0 : markerT_[k] / trace.tScale;
  return result;
}

void TTavikXyTime::TakeDeltaFromActive() {
  const size_t a = size_t(activeMarker_ - 1);
  const int t = CurrentTrace();
  TakeReference(*this, {{"T", deltaT_, markerT_[a]}, {"X", deltaX_, markerX_[a]}, {"Y", deltaY_, markerY_[a]}});
  if (Trace(t).tNum > 0 && !Linked() && OnDeltaTChange) OnDeltaTChange(*this, Trace(t).tUnit, deltaT_);
  DrawMarker();
}

int TTavikXyTime::SetDeltaMarker(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  if (!SameText(value, "On")) {
    deltaMarker_ = false;
    DrawMarker();
    return result;
  }
  if (activeMarker_ == 0) return kMenuNotAvailable;
  deltaMarker_ = true;
  TakeDeltaFromActive();
  return result;
}

int TTavikXyTime::ResetDelta(const std::string&, int, std::string) {
  if (activeMarker_ == 0) return kMenuNotAvailable;
  deltaMarker_ = true;
  SetMenuEntry("Marker:DeltaMarker", "On");
  TakeDeltaFromActive();
  return kMenuDone;
}

int TTavikXyTime::ToggleDelta(const std::string&, int, std::string) {
  const int a = activeMarker_;
  if (a == 0) return kMenuNotAvailable;
  const size_t k = size_t(a - 1);
  const int t = CurrentTrace();
  deltaMarker_ = true;
  SetMenuEntry("Marker:DeltaMarker", "On");
  SwapWithReference(*this, a, {{"T", deltaT_, markerT_[k]}});
  SetMenuEntry(TraceKey(t, MarkerKey(a, ":T")), FloatToEng(markerT_[k]));
  SetMenuEntry(TraceKey(t, "Marker:T"), "");
  SwapWithReference(*this, a, {{"X", deltaX_, markerX_[k]}, {"Y", deltaY_, markerY_[k]}});
  if (Trace(t).tNum > 0 && !Linked()) {
    if (OnMarkerTChange) OnMarkerTChange(*this, a, a, Trace(t).tUnit, markerT_[k]);
    if (OnDeltaTChange) OnDeltaTChange(*this, Trace(t).tUnit, deltaT_);
  }
  DrawMarker();
  return kMenuDone;
}

int TTavikXyTime::SetDeltaT(const std::string&, int, std::string value) {
  const int t = CurrentTrace();
  if (traces_[0].tNum == 0 || activeMarker_ == 0 || Trace(t).tNum == 0) return kMenuNotAvailable;
  const int result = StoreMenuValue(TraceKey(t, "Marker:DeltaT"), value);
  if (result != kMenuDone) return result;
  deltaT_ = TnToT(t, TToTn(t, double(EngToFloatDef(value, 0))));
  const int32_t i = TToTn(t, deltaT_);
  deltaX_ = PointX(t, i);
  SetMenuEntry("Marker:DeltaX", FloatToEng(deltaX_));
  deltaY_ = PointY(t, i);
  SetMenuEntry("Marker:DeltaY", FloatToEng(deltaY_));
  if (!Linked() && OnDeltaTChange) OnDeltaTChange(*this, Trace(t).tUnit, deltaT_);
  DrawMarker();
  SetMenuEntry("Marker:DeltaT", FloatToEng(deltaT_));
  return result;
}

int TTavikXyTime::SetDeltaXY(const std::string& key, int, std::string value) {
  const int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  (SameText(key, "Marker:DeltaX") ? deltaX_ : deltaY_) = double(EngToFloatDef(value, 0));
  DrawMarker();
  SetMenuEntry(key, value);
  return result;
}

void TTavikXyTime::EraseMarkerIcons() {
  const std::array<bool, 2> on = markerOn_;
  markerOn_ = {false, false};
  DrawMarker();
  markerOn_ = on;
}

}  // namespace tavik::graphs
