#pragma once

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

}  // namespace tavik::graphs
