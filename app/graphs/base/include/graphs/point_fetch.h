#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace tavik::graphs {

// One point fetch: the columns p0 .. p1 of a trace, PointNum the plot width,
// Points the column table (entry PointNum one past the last column). The
// handler writes DataMin, DataMax (and Mask, when it is not empty) in place.
struct PointFetch {
  int trace = 1;
  int z = 0;
  int p0 = 0;
  int p1 = 0;
  int minMax = 0;
  int pointNum = 0;
  std::span<const int32_t> points;
  std::span<double> dataMin;
  std::span<double> dataMax;
  std::span<int32_t> mask;
};

// A frame fetch through a graph's events: the masked event when it is
// assigned, else the plain one (without mask) with the mask entries of the
// columns cleared. Ret 1 (no data) without a handler or without columns.
template <class Graph, class Event>
int FetchPoints(Graph& graph, const Event& withMask, const Event& plain, PointFetch& fetch,
                double& timeStamp) {
  if (fetch.pointNum < 1) return 1;
  int ret = 1;
  if (withMask) {
    withMask(graph, fetch, timeStamp, ret);
    return ret;
  }
  if (plain) {
    PointFetch withoutMask = fetch;
    withoutMask.mask = {};
    plain(graph, withoutMask, timeStamp, ret);
  }
  for (int c = std::max(0, fetch.p0); c <= fetch.p1 && c < int(fetch.mask.size()); ++c) fetch.mask[c] = 0;
  return ret;
}

}  // namespace tavik::graphs
