#pragma once

#include <algorithm>
#include <array>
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

// The one-point fetch that asks for a frame's time stamp: column 0 stands
// for the last data index (XNum - 1), or for index when given, with its own
// one-entry buffers.
class TimeStampFetch {
 public:
  TimeStampFetch(int32_t xNum, int32_t z) : TimeStampFetch(xNum, z, xNum - 1) {}
  TimeStampFetch(int32_t /*xNum*/, int32_t z, int32_t index) : points_{index, index + 1} {
    fetch.z = z;
    fetch.pointNum = 1;
    fetch.points = points_;
    fetch.dataMin = {&min_, 1};
    fetch.dataMax = {&max_, 1};
    fetch.mask = {&mask_, 1};
  }
  TimeStampFetch(const TimeStampFetch&) = delete;
  TimeStampFetch& operator=(const TimeStampFetch&) = delete;

  PointFetch fetch;

 private:
  std::array<int32_t, 2> points_;
  double min_ = 0, max_ = 0;
  int32_t mask_ = 0;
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
