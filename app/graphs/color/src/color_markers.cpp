// TTavikColor: the marker state and its setters, the time stamp of a frame,
// the value at a marker and the marker refresh.

#include <algorithm>
#include <array>

#include "graphs/marker_reference.h"
#include "graphs/tavik_color.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

std::string MarkerKey(int n, const char* suffix) { return "Marker" + std::to_string(n) + suffix; }

}  // namespace

void TTavikColor::DefaultsApplied() { markerFraction_ = {0, 0}; }

int32_t TTavikColor::DataFrame(int32_t z) const {
  return int32_t(std::clamp<int64_t>(int64_t(header_.multiFrames) * z - header_.multiAddr, INT32_MIN, INT32_MAX));
}

double TTavikColor::FetchTimeStamp(int32_t z) {
  if (header_.xNum <= 0) return 0;
  TimestampScope scope(*this);
  TimeStampFetch stamp(header_.xNum, DataFrame(z));
  double timeStamp = 0;
  DoGetPointsWithMask(stamp.fetch, timeStamp);
  return timeStamp;
}

double TTavikColor::ValueAt(double x, int32_t z) {
  PlotCoordinates c = Coords();
  int32_t n0 = c.XToXn(x), n1 = n0;
  // "Max" reads the whole pixel column the marker stands in.
  if (minMax_ != 0 && !compressionMin_) {
    const int32_t column = c.XnToXp(c.XToXnFree(x));
    n0 = c.XpToXn(column);
    n1 = c.XpToXnMax(column);
  }
  int nMin = 0, nMax = 0;
  double min = 0, max = 0;
  DoGetMinMax(DataFrame(z), n0, n1, nMin, nMax, min, max);
  return max;
}

void TTavikColor::DrawMarker() {
  if (DrawingHeld()) return;
  if (header_.xNum == 0) {
    readout_.Clear(Font().color);
    return;
  }
  for (int n = 1; n <= 2; ++n) {
    markerY_[n - 1] = ValueAt(markerX_[n - 1], markerZ_[n - 1]);
    SetMenuEntry(MarkerKey(n, ":Y"), FloatToEng(markerY_[n - 1]));
  }
  SetMenuEntry("Marker:Y", "");
  if (activeMarker_ == 0)
    readout_.Clear(Font().color);
  else
    WriteReadout();
  PlaceMarkers();
  FireReadoutEvents();
  DrawMarks();
}

// Each marker's column and the bottom pixel line of its frame's row; the
// picture under the marks that moved is restored.
void TTavikColor::PlaceMarkers() {
  PlotCoordinates c = Coords();
  auto place = [&](double x, int32_t z) {
    return QPoint(c.XnToXp(c.XToXnFree(x)), PlotHeight() - ZnToZp(z) * zGap_ - 1);
  };
  EraseMarks({place(markerX_[0], markerZ_[0]), place(markerX_[1], markerZ_[1])}, place(deltaX_, deltaZ_));
}

void TTavikColor::ReportActiveKeys() {
  SetMenuEntry("Marker:Active", std::to_string(activeMarker_));
  for (const char* key : {"Marker:X", "Marker:Z", "Marker:T", "Marker:Y"}) SetMenuEntry(key, "");
}

int TTavikColor::DispatchMarkerKey(const std::string& name, const std::string& value, bool& known) {
  known = true;
  auto numbered = [&](const char* activeKey, const char* pattern) -> int {
    if (SameText(name, activeKey)) return activeMarker_ == 0 ? -1 : activeMarker_;
    const int n = MatchWildcardIndex(name, pattern);
    if (n < 0) return 0;
    return n == 1 || n == 2 ? n : -2;
  };
  if (SameText(name, "Marker:Active")) return SetMarkerActive(value);
  for (auto [activeKey, pattern, setter] :
       {std::tuple{"Marker", "Marker*", &TTavikColor::SetMarkerOn},
        std::tuple{"Marker:X", "Marker*:X", &TTavikColor::SetMarkerX},
        std::tuple{"Marker:Z", "Marker*:Z", &TTavikColor::SetMarkerZ}}) {
    const int n = numbered(activeKey, pattern);
    if (n == -1) return kMenuNotAvailable;
    if (n == -2) return kMenuUnknownKey;
    if (n > 0) return (this->*setter)(n, value);
  }
  if (SameText(name, "Marker:DeltaX")) return SetDeltaX(value);
  if (SameText(name, "Marker:DeltaZ")) return SetDeltaZ(value);
  if (SameText(name, "Marker:DeltaY")) return SetDeltaY(value);
  if (SameText(name, "Marker:DeltaMarker")) return SetDeltaMarker(value);
  if (SameText(name, "Marker:ResetDelta")) return ResetDelta();
  if (SameText(name, "Marker:ToggleDelta")) return ToggleDelta();
  if (SameText(name, "Marker:SearchSeparation")) return SetSearchSeparation(value);
  if (SameText(name, "Marker:XPeak") || SameText(name, "Marker:YPeak") || SameText(name, "Marker:SearchMax"))
    return PeakCommand(name, value);
  if (SameText(name, "Marker:SearchMin")) return SearchMin(value);
  known = false;
  return kMenuUnknownKey;
}

int TTavikColor::SetMarkerActive(std::string value) {
  int result = StoreMenuValue("Marker:Active", value);
  if (result != kMenuDone) return result;
  activeMarker_ = std::clamp(StrToIntDef(value, 1), 0, 2);
  for (const char* key : {"Marker:X", "Marker:Z", "Marker:T", "Marker:Y"}) SetMenuEntry(key, "");
  DrawMarker();
  return result;
}

int TTavikColor::SetMarkerOn(int n, std::string value) {
  const std::string key = MarkerKey(n, "");
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  if (SameText(value, "On")) {
    markerOn_[n - 1] = true;
    if (activeMarker_ == 0) {
      activeMarker_ = n;
      ReportActiveKeys();
    }
  } else {
    markerOn_[n - 1] = false;
    if (activeMarker_ == n) {
      // The next marker that is on: higher numbers first, then from 1 up.
      activeMarker_ = 0;
      for (int k : {n + 1, 1, 2})
        if (k >= 1 && k <= 2 && markerOn_[k - 1]) {
          activeMarker_ = k;
          break;
        }
      ReportActiveKeys();
    }
  }
  DrawMarker();
  return result;
}

int TTavikColor::SetMarkerX(int n, std::string value) {
  if (header_.xNum == 0) return kMenuNotAvailable;
  const std::string key = MarkerKey(n, ":X");
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  const int width = PlotWidth();
  PlotCoordinates c = Coords();
  auto outside = [&](int32_t xn) { return c.XnToXp(xn) != c.XnToXpClip(xn); };
  auto pullIn = [&](int32_t xn) {
    if (!outside(xn)) return xn;
    return c.XnToXp(xn) < 0 ? c.XpToXn(0) : c.XpToXnMax(width - 1);
  };
  int32_t b = c.XToXnFree(static_cast<double>(EngToFloatDef(value, 0)));
  const int32_t old = c.XToXnFree(markerX_[n - 1]);
  if (!Linked() && outside(b) && outside(old)) b = pullIn(b);
  if (!Linked() && outside(b) && width > 0) {
    // The view scrolls so that the marker comes in a tenth of the plot deep.
    int32_t s = c.XnToXpFree(b) - c.XnToXpClip(b);
    s += s > 0 ? width / 10 : -(width / 10);
    SetXStart("Scale:XStart", FloatToEng(c.XnToX(c.XpToXnFree(s))));
    c = Coords();
    b = pullIn(b);
  }
  markerX_[n - 1] = c.XnToX(b);
  value = FloatToEng(markerX_[n - 1]);
  if (!Linked() && OnMarkerXChange) OnMarkerXChange(*this, n);
  DrawMarker();
  markerFraction_[n - 1] = width < 2 ? 0 : double(c.XnToXpClip(c.XToXnFree(markerX_[n - 1]))) / (width - 1);
  SetMenuEntry(key, value);
  SetMenuEntry("Marker:X", "");
  return result;
}

int TTavikColor::SetMarkerZ(int n, std::string value) {
  if (header_.xNum == 0) return kMenuNotAvailable;
  const std::string key = MarkerKey(n, ":Z");
  int result = StoreMenuValue(key, value);
  if (result != kMenuDone) return result;
  auto outside = [&](int32_t z) { return ZnToZp(z) != ZnToZpClip(z); };
  int32_t a = StrToIntDef(value, 0);
  if (!Linked() && outside(a) && outside(markerZ_[n - 1])) a = ZpToZn(ZnToZpClip(a));
  if (!Linked() && outside(a)) {
    // The view scrolls by the rows the frame lies outside.
    SetZStart("Scale:ZStart", std::to_string(ZpToZn(ZnToZp(a) - ZnToZpClip(a))));
    if (outside(a)) a = ZpToZn(ZnToZpClip(a));
  }
  markerZ_[n - 1] = a;
  markerT_[n - 1] = FetchTimeStamp(a);
  SetMenuEntry(MarkerKey(n, ":T"), FloatToEng(markerT_[n - 1]));
  SetMenuEntry("Marker:T", "");
  if (!Linked() && OnMarkerZChange) OnMarkerZChange(*this, n);
  peaks_.MarkStale();
  DrawMarker();
  SetMenuEntry(key, std::to_string(a));
  SetMenuEntry("Marker:Z", "");
  return result;
}

int TTavikColor::SetDeltaX(std::string value) {
  if (header_.xNum == 0) return kMenuNotAvailable;
  int result = StoreMenuValue("Marker:DeltaX", value);
  if (result != kMenuDone) return result;
  PlotCoordinates c = Coords();
  deltaX_ = c.XnToX(c.XToXnFree(static_cast<double>(EngToFloatDef(value, 0))));
  if (!Linked() && OnDeltaXChange) OnDeltaXChange(*this);
  DrawMarker();
  SetMenuEntry("Marker:DeltaX", FloatToEng(deltaX_));
  return result;
}

int TTavikColor::SetDeltaZ(std::string value) {
  if (header_.xNum == 0) return kMenuNotAvailable;
  int result = StoreMenuValue("Marker:DeltaZ", value);
  if (result != kMenuDone) return result;
  deltaZ_ = StrToIntDef(value, 0);
  deltaT_ = FetchTimeStamp(deltaZ_);
  SetMenuEntry("Marker:DeltaT", FloatToEng(deltaT_));
  if (!Linked() && OnDeltaZChange) OnDeltaZChange(*this);
  DrawMarker();
  SetMenuEntry("Marker:DeltaZ", std::to_string(deltaZ_));
  return result;
}

int TTavikColor::SetDeltaY(std::string value) {
  int result = StoreMenuValue("Marker:DeltaY", value);
  if (result != kMenuDone) return result;
  deltaY_ = static_cast<double>(EngToFloatDef(value, 0));
  DrawMarker();
  SetMenuEntry("Marker:DeltaY", FloatToEng(deltaY_));
  return result;
}

// The reference takes the active marker's frame, time stamp, X and Y.
void TTavikColor::TakeDeltaFromActive() {
  const int a = activeMarker_ - 1;
  deltaZ_ = markerZ_[a];
  SetMenuEntry("Marker:DeltaZ", std::to_string(deltaZ_));
  TakeReference(*this, {{"T", deltaT_, markerT_[a]}, {"X", deltaX_, markerX_[a]}, {"Y", deltaY_, markerY_[a]}});
  if (header_.xNum > 0 && !Linked()) {
    if (OnDeltaZChange) OnDeltaZChange(*this);
    if (OnDeltaXChange) OnDeltaXChange(*this);
  }
}

int TTavikColor::SetDeltaMarker(std::string value) {
  const bool on = SameText(value, "On");
  if (on && activeMarker_ == 0) return kMenuNotAvailable;
  int result = StoreMenuValue("Marker:DeltaMarker", value);
  if (result != kMenuDone) return result;
  deltaMode_ = on;
  if (on) TakeDeltaFromActive();
  DrawMarker();
  return result;
}

int TTavikColor::ResetDelta() {
  if (activeMarker_ == 0) return kMenuNotAvailable;
  deltaMode_ = true;
  SetMenuEntry("Marker:DeltaMarker", "On");
  TakeDeltaFromActive();
  DrawMarker();
  return kMenuDone;
}

int TTavikColor::ToggleDelta() {
  if (activeMarker_ == 0) return kMenuNotAvailable;
  const int a = activeMarker_;
  deltaMode_ = true;
  SetMenuEntry("Marker:DeltaMarker", "On");
  // The frame is a whole number; the other axes are echoed as engineering texts.
  std::swap(deltaZ_, markerZ_[a - 1]);
  SetMenuEntry("Marker:DeltaZ", std::to_string(deltaZ_));
  SetMenuEntry(MarkerKey(a, ":Z"), std::to_string(markerZ_[a - 1]));
  SetMenuEntry("Marker:Z", "");
  SwapWithReference(*this, a,
                    {{"T", deltaT_, markerT_[a - 1]}, {"X", deltaX_, markerX_[a - 1]}, {"Y", deltaY_, markerY_[a - 1]}});
  if (header_.xNum > 0 && !Linked()) {
    if (OnMarkerZChange) OnMarkerZChange(*this, a);
    if (OnMarkerXChange) OnMarkerXChange(*this, a);
    if (OnDeltaZChange) OnDeltaZChange(*this);
    if (OnDeltaXChange) OnDeltaXChange(*this);
  }
  DrawMarker();
  return kMenuDone;
}

int TTavikColor::SetSearchSeparation(std::string value) {
  int result = StoreMenuValue("Marker:SearchSeparation", value);
  if (result != kMenuDone) return result;
  SetMenuEntry("Marker:SearchSeparation", FloatToStr(static_cast<double>(EngToFloatDef(value, 0))));
  peaks_.MarkStale();
  return result;
}

// After a change of the X header: the time stamps of the markers' frames
// are read again.
void TTavikColor::RefreshTimeStamps() {
  for (int n = 1; n <= 2; ++n) {
    markerT_[n - 1] = FetchTimeStamp(markerZ_[n - 1]);
    SetMenuEntry(MarkerKey(n, ":T"), FloatToEng(markerT_[n - 1]));
  }
  SetMenuEntry("Marker:T", "");
  deltaT_ = FetchTimeStamp(deltaZ_);
  SetMenuEntry("Marker:DeltaT", FloatToEng(deltaT_));
}

// Each marker keeps its place on the screen.
void TTavikColor::ReplaceMarkers() {
  PlotCoordinates c = Coords();
  for (int n = 1; n <= 2; ++n) {
    const int32_t column = RoundHalfEven((c.width - 1) * markerFraction_[n - 1]);
    SetMenuValue(MarkerKey(n, ":X").insert(0, "Link:"), FloatToEng(c.XnToX(c.XpToXnFree(column))));
  }
}

// After a new ZNum: no marker lies beyond the oldest frame.
void TTavikColor::ClampMarkerFrames() {
  const int32_t oldest = 1 - header_.zNum;
  for (int n = 1; n <= 2; ++n)
    if (header_.zNum == 0 || markerZ_[n - 1] < oldest)
      SetMenuValue(MarkerKey(n, ":Z").insert(0, "Link:"), header_.zNum == 0 ? "0" : std::to_string(oldest));
  if (header_.zNum == 0 || deltaZ_ < oldest)
    SetMenuValue("Link:Marker:DeltaZ", header_.zNum == 0 ? "0" : std::to_string(oldest));
}

}  // namespace tavik::graphs
