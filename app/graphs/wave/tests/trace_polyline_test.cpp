/*
 * Checks how column minima and maxima become the points of a stepped trace line. AllRuns calls
 * BuildTracePolyline repeatedly, with start as a cursor passed by reference, and collects one
 * point list per unbroken run of columns. The last two tests call the builder directly to check
 * the end of the scan and the use of the buffer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphs/trace_polyline.h"

namespace tavik::graphs {
namespace {

// Rows equal to the value: a plot of height 100 showing 0 .. 100 upside down.
PlotCoordinates Rows() {
  // Value v lands on row 99 - v, so 25 is expected at row 74.
  PlotCoordinates c;
  c.height = 100;
  c.areaYScale = 100;
  c.areaYStart = 0;
  return c;
}

std::vector<std::vector<QPoint>> AllRuns(Compression mode, const std::vector<double>& min,
                                         const std::vector<double>& max,
                                         const std::vector<int32_t>& mask) {
  std::vector<std::vector<QPoint>> runs;
  std::vector<QPoint> points;
  points.reserve(3 * mask.size());
  int start = 0, last = static_cast<int>(mask.size()) - 1;
  while (start <= last) {
    // The call moves start past the columns it has dealt with, which is what ends the loop. The
    // push copies points, so the reserved buffer serves the next run too.
    if (BuildTracePolyline(mode, min.data(), max.data(), mask.data(), last, start, Rows(), points) > 0)
      runs.push_back(points);
  }
  return runs;
}

TEST(TracePolyline, MaskedColumnsBreakTheTrace) {
  std::vector<double> min{10, 20, 30, 40, 50, 60};
  std::vector<double> max{15, 25, 35, 45, 55, 65};
  // Nonzero means masked, whatever the value: the 7 splits the trace just as the 1s trim its ends.
  std::vector<int32_t> mask{1, 0, 0, 7, 0, 1};
  auto runs = AllRuns(Compression::Sample, min, max, mask);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::vector<QPoint>{{1, 74}, {2, 74}, {2, 64}, {3, 64}}));
  EXPECT_EQ(runs[1], (std::vector<QPoint>{{4, 44}, {5, 44}}));
}

TEST(TracePolyline, ModesTakeTheirPoints) {
  std::vector<double> min{10, 20}, max{30, 40};
  std::vector<int32_t> mask{0, 0};
  struct Case {
    Compression mode;
    // A column spans x to x + 1. MinMax spends three points on it: column 0 goes from the minimum
    // 10 at row 89 to the maximum 30 at row 69, then across to x = 1. The other modes need two,
    // and Sample takes the maximum here.
    std::vector<QPoint> points;
  } cases[] = {
      {Compression::MinMax, {{0, 89}, {0, 69}, {1, 69}, {1, 79}, {1, 59}, {2, 59}}},
      {Compression::Min, {{0, 89}, {1, 89}, {1, 79}, {2, 79}}},
      {Compression::Max, {{0, 69}, {1, 69}, {1, 59}, {2, 59}}},
      {Compression::Sample, {{0, 69}, {1, 69}, {1, 59}, {2, 59}}},
  };
  for (const Case& c : cases) {
    auto runs = AllRuns(c.mode, min, max, mask);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], c.points);
  }
}

TEST(TracePolyline, AllMaskedGivesNothingAndEnds) {
  std::vector<double> v{1, 2, 3};
  std::vector<int32_t> mask{1, 1, 1};
  // The leftover point shows that the buffer is emptied even when no run is found.
  std::vector<QPoint> points{{9, 9}};
  int start = 0;
  EXPECT_EQ(BuildTracePolyline(Compression::MinMax, v.data(), v.data(), mask.data(), 2, start, Rows(), points), 0);
  EXPECT_EQ(start, 3);
  EXPECT_TRUE(points.empty());
}

TEST(TracePolyline, BufferNeverGrowsPastItsReservation) {
  std::vector<double> v(2048, 5.0);
  std::vector<int32_t> mask(2048, 0);
  std::vector<QPoint> points;
  points.reserve(kPolylinePointsPerColumn * 2048);
  // An unchanged data pointer shows that 6144 points were written without a reallocation.
  const QPoint* data = points.data();
  int start = 0;
  EXPECT_EQ(BuildTracePolyline(Compression::MinMax, v.data(), v.data(), mask.data(), 2047, start, Rows(), points),
            3 * 2048);
  EXPECT_EQ(points.data(), data);
}

}  // namespace
}  // namespace tavik::graphs
