#include "graphs/plot_coordinates.h"

#include <algorithm>
#include <cmath>

#include "tavik/peak_search.h"
#include "tavik/rounding.h"

namespace tavik::graphs {
namespace {

constexpr double kIndexLimit = 1073741823.0;

// The value limited to the index band; not-a-number counts as 0.
double Limited(double v) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, -kIndexLimit, kIndexLimit);
}

int32_t Saturated(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t PlotCoordinates::ClipIndex(int32_t xn) const {
  if (xNum <= 0) return 0;
  return std::clamp(xn, 0, xNum - 1);
}

int32_t PlotCoordinates::ColumnOffset(double columns) const {
  double v = Limited(columns);
  return nearest ? RoundHalfEven(v) : static_cast<int32_t>(std::floor(v));
}

int32_t PlotCoordinates::ZeroXToXnFree(double x) const {
  if (xScale == 0) return 0;
  return RoundHalfEven(Limited((x - xStart) * xNum / xScale));
}

double PlotCoordinates::ZeroXnToX(int32_t xn) const {
  if (xNum == 0) return xStart;
  return xStart + xScale / xNum * xn;
}

int32_t PlotCoordinates::XnToXpFree(int32_t xn) const {
  if (areaCount == 0 || width == 0) return 0;
  int32_t p = ColumnOffset((static_cast<double>(xn) - areaFirst) * width / areaCount);
  double perColumn = static_cast<double>(areaCount) / width;
  for (int64_t c = int64_t(p) - 1; c <= int64_t(p) + 1; ++c) {
    int64_t next = int64_t(areaFirst) + ColumnOffset(perColumn * double(c + 1));
    int64_t start = int64_t(areaFirst) + ColumnOffset(perColumn * double(c));
    if (xn < next || start >= xn) return Saturated(c);
  }
  return p;
}

int32_t PlotCoordinates::XnToXp(int32_t xn) const {
  return std::clamp(XnToXpFree(xn), -width, std::max(-width, 2 * width - 1));
}

int32_t PlotCoordinates::XnToXpClip(int32_t xn) const {
  return std::clamp(XnToXpFree(xn), 0, std::max(0, width - 1));
}

int32_t PlotCoordinates::XpToXnFree(int32_t xp) const {
  if (width == 0) return 0;
  int64_t n = int64_t(areaFirst) + ColumnOffset(static_cast<double>(areaCount) / width * xp);
  if (xp >= width) n = std::max<int64_t>(n, int64_t(areaFirst) + areaCount);
  return Saturated(n);
}

int32_t PlotCoordinates::XpToXnMax(int32_t xp) const {
  int32_t next = xp == INT32_MAX ? INT32_MAX : XpToXnFree(xp + 1);
  return ClipIndex(std::max(Saturated(int64_t(next) - 1), XpToXnFree(xp)));
}

int32_t PlotCoordinates::YToYp(double y) const {
  if (areaYScale == 0) return 0;
  double rows = Limited((y - areaYStart) * height / areaYScale);
  int64_t row = int64_t(height) - static_cast<int64_t>(std::floor(rows)) - 1;
  return Saturated(std::clamp<int64_t>(row, -height, std::max(-height, 2 * height - 1)));
}

double PlotCoordinates::YpToY(int32_t yp) const {
  if (height == 0) return 0;
  return (static_cast<double>(height) - yp - 1) * areaYScale / height + areaYStart;
}

void BuildColumnTable(const PlotCoordinates& c, std::span<int32_t> points) {
  if (c.width < 0 || static_cast<size_t>(c.width) >= points.size()) return;
  if (!c.nearest) {
    MakePointArray(c.areaFirst, c.areaCount, c.width, points.data());
    return;
  }
  if (c.width == 0 || c.areaCount == 0) {
    std::fill(points.begin(), points.begin() + c.width + 1, 0);
    return;
  }
  double perColumn = static_cast<double>(c.areaCount) / c.width;
  for (int32_t col = 0; col < c.width; ++col)
    points[col] = c.areaCount == c.width
                      ? Saturated(int64_t(c.areaFirst) + col)
                      : Saturated(int64_t(c.areaFirst) + RoundHalfEven(Limited(perColumn * col)));
  points[c.width] = Saturated(int64_t(c.areaFirst) + c.areaCount);
}

void BuildFrameTable(int32_t frameLength, bool span, std::span<const int32_t> points,
                     int32_t width, std::vector<FrameColumns>& frames) {
  if (width < 0 || static_cast<size_t>(width) >= points.size()) return;
  auto holds = [&](int32_t c, int64_t index) {
    int64_t first = points[c];
    int64_t last = std::max<int64_t>(points[c], int64_t(points[c + 1]) - 1);
    return first <= index && index <= last;
  };
  int64_t rightmost = std::max<int64_t>(points[0], int64_t(points[width]) - 1);
  for (size_t i = 0; i < frames.size(); ++i) {
    FrameColumns& f = frames[i];
    int64_t first = int64_t(frameLength) * int64_t(i);
    int64_t last = first + frameLength - 1 + ((span && i + 1 == frames.size()) ? 1 : 0);
    f.firstIndex = Saturated(first);
    f.lastIndex = Saturated(last);
    if (last < points[0]) {
      f.firstColumn = f.lastColumn = -1;
      continue;
    }
    if (first > rightmost) {
      f.firstColumn = f.lastColumn = width;
      continue;
    }
    f.firstColumn = 0;
    for (int32_t c = 0; c < width; ++c)
      if (holds(c, first)) {
        f.firstColumn = c;
        break;
      }
    f.lastColumn = width - 1;
    for (int32_t c = width - 1; c >= f.firstColumn; --c)
      if (holds(c, last)) {
        f.lastColumn = c;
        break;
      }
  }
}

XExtent ComputeXExtent(int32_t frameXNum, int32_t multiFrames, double frameXScale, bool span,
                       int64_t maxXNum) {
  XExtent e;
  if (frameXNum == 0) return e;
  int64_t frame = frameXNum;
  int64_t xNum = span ? (frame - 1) * multiFrames + 1 : frame * multiFrames;
  e.xNum = static_cast<int32_t>(std::clamp<int64_t>(xNum, 0, maxXNum));
  e.xScale = frameXScale / frameXNum * e.xNum;
  e.spanXScale = span ? frameXScale / frameXNum * (e.xNum - 1) : e.xScale;
  return e;
}

int XScaleZoomExponent(int32_t xNum) {
  int k = std::min(25, static_cast<int>(std::floor(std::log2(static_cast<double>(std::max(xNum, 1))))));
  if (k > 3) k -= 4;
  return std::max(k, 3);
}

}  // namespace tavik::graphs
