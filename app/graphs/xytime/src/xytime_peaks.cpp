// TTavikXyTime: the peak search of "Marker:XPeak", "Marker:YPeak" and
// "Marker:SearchMax" over the current trace's column maxima.

#include <algorithm>

#include "graphs/tavik_xytime.h"
#include "tavik/eng_format.h"
#include "tavik/peak_search.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

// A wider plot searches only its first columns.
constexpr int kPeakColumns = 2048;

}  // namespace

void TTavikXyTime::BuildPeakTable() {
  const int t = CurrentTrace();
  const XyTrace& trace = Trace(t);
  const int width = std::min(PlotWidth(), kPeakColumns);
  std::string percent;
  GetMenuValue("Marker:SearchSeparation", percent);
  const int32_t separation = PeakLists::Separation(PlotWidth(), double(EngToFloatDef(percent, 0)));
  std::vector<double> maximum(size_t(width), axes_.yStart - axes_.yScale);
  std::vector<int32_t> mask(size_t(width), -1);
  columnFirst_.assign(size_t(width), trace.tNum - 1);
  columnLast_.assign(size_t(width), 0);
  for (int32_t i = 0; i < trace.Count(); ++i) {
    if (trace.mask[size_t(i)] != 0) continue;
    const int32_t c = XToXpClip(trace.dataX[size_t(i)]);
    if (c < 0 || c >= width) continue;
    const size_t col = size_t(c);
    maximum[col] = std::max(maximum[col], trace.dataY[size_t(i)]);
    mask[col] = 0;
    columnFirst_[col] = std::min(columnFirst_[col], i);
    columnLast_[col] = std::max(columnLast_[col], i);
  }
  peaks_.Build(width, maximum.data(), mask.data(), separation);
}

int TTavikXyTime::PeakKey(const std::string& key, int, std::string value) {
  const int t = CurrentTrace();
  if (traces_[0].tNum == 0 || activeMarker_ == 0 || Trace(t).tNum == 0) return kMenuNotAvailable;
  if (peaks_.Stale()) BuildPeakTable();
  int32_t column = -1;
  if (SameText(key, "Marker:SearchMax")) {
    column = peaks_.Highest();
  } else {
    const int32_t b = std::clamp(XToXpClip(markerX_[size_t(activeMarker_ - 1)]), 0, std::max(0, PlotWidth() - 1));
    column = peaks_.Step(SameText(key, "Marker:YPeak"), b, value);
  }
  return MarkerToColumn(column);
}

int TTavikXyTime::MarkerToColumn(int32_t column) {
  if (column < 0 || column >= int32_t(columnFirst_.size())) return kMenuDone;
  const int t = CurrentTrace();
  const XyTrace& trace = Trace(t);
  int32_t minIndex = -1, maxIndex = -1;
  double min = 0, max = 0;
  const int32_t first = columnFirst_[size_t(column)], last = columnLast_[size_t(column)];
  MaskedBufGetMinMax(trace.Count(), trace.dataY.data(), trace.mask.data(), first, last, minIndex, maxIndex, min, max);
  if (maxIndex < 0) return kMenuDone;
  const int a = activeMarker_;
  return SetMarkerT("Marker" + std::to_string(a) + ":T", a, FloatToEng(TnToT(t, maxIndex)));
}

}  // namespace tavik::graphs
