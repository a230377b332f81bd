#include "graphs/trace_polyline.h"

#include "tavik/text_helpers.h"

namespace tavik::graphs {

Compression CompressionByName(std::string_view name) {
  if (SameText(name, "Sample")) return Compression::Sample;
  if (SameText(name, "Max")) return Compression::Max;
  if (SameText(name, "Min")) return Compression::Min;
  return Compression::MinMax;
}

int BuildTracePolyline(Compression mode, const double* dataMin, const double* dataMax,
                       const int32_t* mask, int last, int& start, const PlotCoordinates& coords,
                       std::vector<QPoint>& points) {
  points.clear();
  int e = start;
  while (e <= last && mask[e] != 0) ++e;
  if (e > last) {
    start = last + 1;
    return 0;
  }
  for (; e <= last && mask[e] == 0; ++e) {
    switch (mode) {
      case Compression::MinMax: {
        int high = coords.YToYp(dataMax[e]);
        points.emplace_back(e, coords.YToYp(dataMin[e]));
        points.emplace_back(e, high);
        points.emplace_back(e + 1, high);
        break;
      }
      case Compression::Min: {
        int low = coords.YToYp(dataMin[e]);
        points.emplace_back(e, low);
        points.emplace_back(e + 1, low);
        break;
      }
      default: {
        int high = coords.YToYp(dataMax[e]);
        points.emplace_back(e, high);
        points.emplace_back(e + 1, high);
        break;
      }
    }
  }
  start = e > last ? last + 1 : e + 1;
  return static_cast<int>(points.size());
}

}  // namespace tavik::graphs
