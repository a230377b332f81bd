// The header group readers of TTavikGraph.

#include "graphs/header_groups.h"

#include <algorithm>

#include "graphs/graph_base.h"
#include "graphs/graph_formats.h"
#include "graphs/plot_coordinates.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {

void ApplyXExtent(TraceXHeader& x, bool span) {
  XExtent e = ComputeXExtent(x.frameXNum, x.multiFrames, x.frameXScale, span, kMaxXNum);
  x.xNum = e.xNum;
  x.xScale = e.xScale;
  x.spanXScale = e.spanXScale;
}

double TTavikGraph::HeaderFloat(const std::string& text) {
  return static_cast<double>(EngToFloatDef(text, 0));
}

TTavikGraph::TraceXChange TTavikGraph::TraceXDiffers(const TraceXHeader& x) {
  const HeaderCache& cache = headerCache_;
  TraceXChange change;
  change.start = HeaderDiffers(1, "XStart", cache.Get("XStart"));
  change.group = GroupDiffers(
      1, {{"XNum", &cache.Get("XNum")}, {"MultiFrames", &cache.Get("MultiFrames")},
          {"XScale", &cache.Get("XScale")}, {"XDiv", &cache.Get("XDiv")}, {"XUnit", &x.xUnit},
          {"XMiddleUnit", &x.xMiddleUnit}, {"XLeftLabel", &x.xLeftLabel},
          {"XRightLabel", &x.xRightLabel}, {"PartialUpdate", &x.partialUpdate}});
  return change;
}

void TTavikGraph::KeepTraceXTexts() {
  for (const char* key : {"XNum", "MultiFrames", "XStart", "XScale", "XDiv"})
    headerCache_.Set(key, ReadHeader(1, key));
}

void TTavikGraph::ReadTraceXHeader(TraceXHeader& x) {
  const HeaderCache& cache = headerCache_;
  x.multiFrames = std::max(1, StrToIntDef(cache.Get("MultiFrames"), 1));
  x.frameXScale = HeaderFloat(cache.Get("XScale"));
  x.xStart = HeaderFloat(cache.Get("XStart"));
  x.xDiv = StrToIntDef(cache.Get("XDiv"), 10);
  x.xUnit = ReadHeader(1, "XUnit");
  x.xMiddleUnit = ReadHeader(1, "XMiddleUnit");
  XFormats formats = DefaultXFormats(ReadHeader(1, "XFormat"), x.xUnit);
  x.xFormat = formats.format;
  x.xLabelFormat = formats.labelFormat;
  x.xLeftLabel = ReadHeader(1, "XLeftLabel");
  x.xRightLabel = ReadHeader(1, "XRightLabel");
  x.partialUpdate = ReadHeader(1, "PartialUpdate");
}

bool TTavikGraph::TraceYDiffers(int trace, const TraceYHeader& y, const std::string& cacheSuffix) {
  const HeaderCache& cache = headerCache_;
  return GroupDiffers(trace, {{"YStart", &cache.Get("YStart" + cacheSuffix)},
                              {"YScale", &cache.Get("YScale" + cacheSuffix)},
                              {"YDiv", &cache.Get("YDiv" + cacheSuffix)},
                              {"YUnit", &y.yUnit},
                              {"YMiddleUnit", &y.yMiddleUnit}});
}

void TTavikGraph::ReadTraceYHeader(int trace, TraceYHeader& y, bool withDiv,
                                   const std::string& cacheSuffix) {
  std::initializer_list<const char*> keys = {"YScale", "YStart", "YDiv"};
  for (const char* key : keys) {
    if (!withDiv && std::string_view(key) == "YDiv") continue;
    headerCache_.Set(key + cacheSuffix, ReadHeader(trace, key));
  }
  y.yScale = HeaderFloat(headerCache_.Get("YScale" + cacheSuffix));
  y.yStart = HeaderFloat(headerCache_.Get("YStart" + cacheSuffix));
  if (withDiv) y.yDiv = StrToIntDef(headerCache_.Get("YDiv" + cacheSuffix), 10);
  y.yUnit = ReadHeader(trace, "YUnit");
  y.yMiddleUnit = ReadHeader(trace, "YMiddleUnit");
  y.yHeaderFormat = ReadHeader(trace, "YFormat");
  y.yFormat = DefaultYFormat(y.yHeaderFormat, y.yUnit, y.yMiddleUnit);
  y.yShortFormat = ShortFormat(y.yFormat);
}

}  // namespace tavik::graphs
