#pragma once

// A graph's coordinate transforms between axis values (X, Y),
// data indices (Xn) and pixel columns and rows of the plot (Xp, Yp), and the
// column table that maps every plot column to its first data index. Free:
// not clipped; Clip: clipped to the plot; Zero: without the time stamp T
// that X values in seconds carry. Nothing here fails: a zero extent, count
// or size gives 0, and far-out values are limited in floating point before
// they become integers.

#include <cstdint>
#include <span>
#include <vector>

namespace tavik::graphs {

// The plot is at most this many columns wide (the size of the per-column buffers).
inline constexpr int kMaxPlotColumns = 2048;

struct PlotCoordinates {
  // Header.
  int32_t xNum = 0;
  double xScale = 0;
  double xStart = 0;
  double t = 0;
  bool xInSeconds = false;  // XUnit is "s": X values carry T
  // View.
  int32_t areaFirst = 0;
  int32_t areaCount = 0;
  double areaYScale = 0;
  double areaYStart = 0;
  // Plot size and rounding (nearest with persistence on, else down).
  int32_t width = 0;
  int32_t height = 0;
  bool nearest = false;

  int32_t ZeroXToXnFree(double x) const;
  int32_t XToXnFree(double x) const { return ZeroXToXnFree(xInSeconds ? x - t : x); }
  int32_t ZeroXToXn(double x) const { return ClipIndex(ZeroXToXnFree(x)); }
  int32_t XToXn(double x) const { return ClipIndex(XToXnFree(x)); }
  double ZeroXnToX(int32_t xn) const;
  double XnToX(int32_t xn) const { return ZeroXnToX(xn) + (xInSeconds ? t : 0); }
  int32_t XnToXpFree(int32_t xn) const;
  int32_t XnToXp(int32_t xn) const;
  int32_t XnToXpClip(int32_t xn) const;
  int32_t XpToXnFree(int32_t xp) const;
  int32_t XpToXn(int32_t xp) const { return ClipIndex(XpToXnFree(xp)); }
  int32_t XpToXnMax(int32_t xp) const;
  int32_t YToYp(double y) const;
  double YpToY(int32_t yp) const;

  // Column c's first data index for the column table: floor or nearest of
  // AreaCount / width × c.
  int32_t ColumnOffset(double columns) const;
  int32_t ClipIndex(int32_t xn) const;
};

// Fills points[0 .. width] from the view (persistence off: floor, on:
// nearest, ties to even). Nothing is written when width is outside
// 0 .. points.size() - 1.
void BuildColumnTable(const PlotCoordinates& c, std::span<int32_t> points);

// Four integers a frame: first data index, last data index, first column,
// last column.
struct FrameColumns {
  int32_t firstIndex = 0;
  int32_t lastIndex = 0;
  int32_t firstColumn = 0;
  int32_t lastColumn = 0;
};

// The frames' index ranges (frame length L, the last frame one longer with
// span on) and the columns they cover in a column table of width columns.
void BuildFrameTable(int32_t frameLength, bool span, std::span<const int32_t> points,
                     int32_t width, std::vector<FrameColumns>& frames);

// A row of MultiFrames sub-frames of FrameXNum points: XNum = FrameXNum ×
// MultiFrames, or (FrameXNum - 1) × MultiFrames + 1 when the span is shown
// (limited to 0 .. maxXNum); XScale the extent of XNum points; SpanXScale
// from the first to the last point with span, else XScale. All 0 while
// FrameXNum is 0.
struct XExtent {
  int32_t xNum = 0;
  double xScale = 0;
  double spanXScale = 0;
};
XExtent ComputeXExtent(int32_t frameXNum, int32_t multiFrames, double frameXScale, bool span,
                       int64_t maxXNum);

// The zoom depth of "Scale:XScale": its range runs from SpanXScale / 2^k to
// SpanXScale, k = min(25, floor(log2 XNum)), less 4 when above 3, at least 3.
int XScaleZoomExponent(int32_t xNum);

}  // namespace tavik::graphs
