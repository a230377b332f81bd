#pragma once

// The header groups the graphs read from a trace: the X keys that give a data
// axis ("XNum", "MultiFrames", "XStart", "XScale", "XDiv", the units, formats,
// captions and "PartialUpdate") and the Y keys that give a value axis
// ("YStart", "YScale", "YDiv", "YUnit", "YMiddleUnit", "YFormat"). The
// readers are TTavikGraph's (graph_base.h); the numeric texts they read are
// kept in the graph's header cache so that the next Change can compare.

#include <cstdint>
#include <string>

namespace tavik::graphs {

struct TraceXHeader {
  int32_t frameXNum = 0, xNum = 0, multiFrames = 1;
  double frameXScale = 0, xScale = 0, spanXScale = 0, xStart = 0, xDiv = 0;
  std::string xUnit, xMiddleUnit, xLeftLabel, xRightLabel, partialUpdate;
  std::string xFormat, xLabelFormat;
};

struct TraceYHeader {
  double yScale = 0, yStart = 0, yDiv = 0;
  std::string yUnit, yMiddleUnit, yFormat, yShortFormat;
  std::string yHeaderFormat;  // "YFormat" as the header gave it
};

// Larger headers are taken as no data: the index arithmetic stays in range
// and the frame table stays small.
inline constexpr int64_t kMaxXNum = 1073741823;
inline constexpr int32_t kMaxMultiFrames = 1 << 20;

// XNum, XScale and SpanXScale of the MultiFrames sub-frames of FrameXNum
// points (ComputeXExtent of plot_coordinates.h), at most kMaxXNum points.
void ApplyXExtent(TraceXHeader& x, bool span);

}  // namespace tavik::graphs
