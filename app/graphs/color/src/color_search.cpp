// TTavikColor: peak and minimum searches over the active marker's frame and
// the mouse on the plot.


#include <algorithm>

#include "graphs/plot_mouse.h"
#include "graphs/tavik_color.h"
#include "tavik/eng_format.h"
#include "tavik/peak_search.h"
#include "tavik/number_format.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {

void TTavikColor::FetchActiveFrame() {
  const int width = PlotWidth();
  if (width > 0) FetchFrame(-1, markerZ_[activeMarker_ - 1], 0, width - 1, 1);
}

void TTavikColor::RebuildPeakLists() {
  const int width = PlotWidth();
  FetchActiveFrame();
  peaks_.Build(width, dataMax_.data(), mask_.data(),
               PeakLists::Separation(width, double(EngToFloatDef(Settings().Value("Marker:SearchSeparation"), 0))));
}

int TTavikColor::MoveActiveToColumn(int32_t column, bool useMin) {
  const int a = activeMarker_;
  PlotCoordinates c = Coords();
  int nMin = 0, nMax = 0;
  double min = 0, max = 0;
  DoGetMinMax(DataFrame(markerZ_[a - 1]), c.XpToXn(column), c.XpToXnMax(column), nMin, nMax, min, max);
  return SetMarkerX(a, FloatToEng(c.XnToX(useMin ? nMin : nMax)));
}

int TTavikColor::PeakCommand(const std::string& key, const std::string& value) {
  if (header_.xNum == 0 || activeMarker_ == 0) return kMenuNotAvailable;
  if (peaks_.Stale()) RebuildPeakLists();
  int32_t column = -1;
  if (SameText(key, "Marker:SearchMax")) {
    column = peaks_.Highest();
  } else {
    PlotCoordinates c = Coords();
    const int32_t at = std::clamp(c.XnToXpClip(c.XToXnFree(markerX_[activeMarker_ - 1])), 0, std::max(0, PlotWidth() - 1));
    column = peaks_.Step(SameText(key, "Marker:YPeak"), at, value);
  }
  if (column < 0) return kMenuDone;
  return MoveActiveToColumn(column, false);
}

int TTavikColor::SearchMin(const std::string& value) {
  if (header_.xNum == 0 || activeMarker_ == 0) return kMenuNotAvailable;
  const int width = PlotWidth();
  if (width <= 0) return kMenuDone;
  PlotCoordinates c = Coords();
  int32_t first = 0;
  const double from = double(EngToFloatDef(value, 0));
  if (!value.empty() && from > view_.areaXStart) first = std::min(c.XnToXpClip(c.XToXnFree(from)), width - 1);
  FetchActiveFrame();
  int32_t minIndex = -1, maxIndex = -1;
  double min = 0, max = 0;
  MaskedBuf2GetMinMax(width, dataMin_.data(), dataMax_.data(), mask_.data(), first, width - 1, minIndex, maxIndex,
                      min, max);
  if (minIndex < 0) return kMenuDone;
  return MoveActiveToColumn(minIndex, true);
}

// The mouse.

void TTavikColor::GraphMouseDown(MouseButton button, bool modifiers, int x, int y) {
  if (header_.xNum == 0 || modifiers || button == MouseButton::Middle) return;
  if (button == MouseButton::Left) {
    GraphMouseMove(true, x, y);
    UpdateMenu();
    return;
  }
  if (activeMarker_ == 0) SetMenuValue("Marker1", "On");
  if (!SameText(Settings().Value("Marker:DeltaMarker"), "On")) {
    SetMenuValue("Marker:DeltaMarker", "On");
    SetMenuValue("Marker:ResetDelta", "");
  } else {
    SetMenuValue("Marker:DeltaMarker", "Off");
  }
}

void TTavikColor::GraphMouseMove(bool leftOnly, int x, int y) {
  if (header_.xNum == 0 || !leftOnly) return;
  if (activeMarker_ == 0) SetMenuValue("Marker1", "On");
  // The row whose pixel lines hold y, its frame kept inside the Z range.
  const int32_t row = (PlotHeight() - 1 - y) / std::max(1, zGap_);
  int32_t z = ZpToZn(row);
  std::string range;  // "INT,min,max"
  GetMenuValue("Marker:Z:_Range_", range);
  const size_t comma = range.find(',');
  if (comma != std::string::npos) {
    const std::string min = range.substr(comma + 1, range.find(',', comma + 1) - comma - 1);
    z = std::max(z, int32_t(StrToIntDef(min, z)));
  }
  z = std::min(z, 0);
  SetMenuValue("Marker:Z", std::to_string(z));
  PlotCoordinates c = Coords();
  const int32_t n = std::clamp(c.XpToXnFree(x), 0, header_.xNum - 1);
  SetMenuValue("Marker:X", FloatToEng(c.XnToX(n)));
}

void TTavikColor::GraphMouseUp() {
  if (header_.xNum == 0) return;
  if (activeMarker_ == 0) SetMenuValue("Marker1", "On");
  UpdateMenu();
}

void TTavikColor::GraphDblClick() {
  if (header_.xNum == 0) return;
  if (activeMarker_ == 0) SetMenuValue("Marker1", "On");
  SetMenuValue("Marker:ResetDelta", "");
}

bool TTavikColor::eventFilter(QObject* watched, QEvent* event) {
  if (watched != paintBoxGraph_) return TTavikGraph::eventFilter(watched, event);
  return RoutePlotMouse(event, {[this](MouseButton b, bool m, int x, int y) { GraphMouseDown(b, m, x, y); },
                                [this](bool leftOnly, int x, int y) { GraphMouseMove(leftOnly, x, y); },
                                [this]([[maybe_unused]] int x, [[maybe_unused]] int y) { GraphMouseUp(); },
                                [this] { GraphDblClick(); }});
}

}  // namespace tavik::graphs
