#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "xytime_fixture.h"

namespace tavik::graphs::testing {
namespace {

TEST(XyTimeTransforms, TimeAndIndexInTxyMode) {
  XyFixture f;
  f.Header(1, 100, 10);
  const TTavikXyTime& g = *f.graph;
  EXPECT_EQ(g.TToTnFree(1, 0.25), 2);  // 2.5 rounds to even
  EXPECT_EQ(g.TToTnFree(1, 0.35), 4);  // 3.5 rounds to even
  EXPECT_DOUBLE_EQ(g.TnToT(1, 3), 0.3);
  EXPECT_EQ(g.TToTn(1, 20), 99);
  EXPECT_EQ(g.TToTn(1, -5), 0);
  EXPECT_EQ(g.TToTnFree(1, std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(g.TToTnFree(1, 1e300), 1073741823);
  // No header on trace 2: no time.
  EXPECT_EQ(g.TToTnFree(2, 5), 0);
  EXPECT_EQ(g.TToTn(2, 5), 0);
}

TEST(XyTimeTransforms, CountIsClippedToTheMaximum) {
  XyFixture f;
  f.header[0] = {{"TNum", "2000000"}, {"TScale", "1"}, {"XScale", "1"}, {"YScale", "1"}};
  f.graph->Change(1, false);
  EXPECT_EQ(f.graph->Trace(1).tNum, 1000000);
  EXPECT_EQ(f.graph->Trace(1).allocated, 1000000);
  // Every point is masked until the first fetch fills the buffers.
  EXPECT_EQ(f.graph->Trace(1).mask.front(), -1);
  EXPECT_EQ(f.graph->Trace(1).mask.back(), -1);
}

TEST(XyTimeTransforms, PixelsOfTheShownArea) {
  XyFixture f(200, 100);
  EXPECT_EQ(f.graph->XToXpFree(3), 0);  // no header yet
  f.Header(1, 10, 10, 10, 10);
  const TTavikXyTime& g = *f.graph;
  EXPECT_EQ(g.XToXpFree(0), 0);
  EXPECT_EQ(g.XToXpFree(5), 100);
  EXPECT_EQ(g.XToXpFree(-100), -2000);
  EXPECT_EQ(g.XToXp(-100), -200);
  EXPECT_EQ(g.XToXp(100), 399);
  EXPECT_EQ(g.XToXpClip(100), 199);
  EXPECT_EQ(g.YToYpFree(0), 99);
  EXPECT_EQ(g.YToYpFree(10), -1);
  EXPECT_EQ(g.YToYpClip(10), 0);
  EXPECT_DOUBLE_EQ(g.XpToX(100), 5);
  EXPECT_DOUBLE_EQ(g.YpToY(99), 0);
  EXPECT_EQ(g.XToXpFree(1e300), 0);  // out of range
  // Square pixels on a wide plot widen the X span about its centre.
  f.Set("Scale:Square", "On");
  EXPECT_GT(g.XToXpClip(g.View().areaXStart), 0);
  EXPECT_DOUBLE_EQ(g.XpToX(0), g.View().areaXStart);
  EXPECT_EQ(g.XToXpFree(5), 100);
}

// XY mode: bisection for the first X at or above the value, limited to
// 1..TNum-1, then the nearer of it and the point before (ties low) -- the
// same as NumPy's searchsorted(side='left').
TEST(XyTimeTransforms, NearestPointByXInXyMode) {
  XyFixture f;
  f.Set("Marker:Operation", "XY");
  f.Header(1, 5, 4);
  f.Points(1, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0});
  f.graph->Draw(true);
  const struct {
    double x;
    int32_t n;
  } cases[] = {{2.5, 2}, {2.6, 3}, {-7, 0}, {9, 4}, {0.4, 0}, {0.5, 0}, {3.5, 3}, {4, 4}};
  for (const auto& c : cases) EXPECT_EQ(f.graph->XYToTn(1, c.x, 0), c.n) << c.x;
  // Random sorted data against searchsorted's rule written out.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-50, 50);
  std::vector<double> x(300);
  for (double& v : x) v = std::round(value(random));
  std::sort(x.begin(), x.end());
  f.Header(1, 300, 4);
  f.Points(1, x, std::vector<double>(300, 0));
  f.graph->Draw(true);
  for (int k = 0; k < 200; ++k) {
    const double probe = value(random) * 1.2;
    int32_t i = int32_t(std::lower_bound(x.begin(), x.end(), probe) - x.begin());
    i = std::clamp(i, 1, 299);
    const int32_t expected = std::fabs(x[size_t(i - 1)] - probe) <= std::fabs(x[size_t(i)] - probe) ? i - 1 : i;
    EXPECT_EQ(f.graph->XYToTn(1, probe, 0), expected) << probe;
  }
  // The time of a point is its X value.
  EXPECT_DOUBLE_EQ(f.graph->TnToT(1, 299), x.back());
  EXPECT_EQ(f.graph->TToTnFree(1, x[10] + 0.01), f.graph->XYToTn(1, x[10] + 0.01, 0));
}

TEST(XyTimeTransforms, NearestPointByPixelInTxyModeIncludesMaskedPoints) {
  XyFixture f(200, 100);
  f.Header(1, 50, 5, 10, 10);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> value(-8, 18);
  std::vector<double> x(50), y(50);
  for (size_t i = 0; i < 50; ++i) {
    x[i] = value(random);
    y[i] = value(random);
  }
  f.Points(1, x, y);
  f.points[0].mask.assign(50, -1);  // every point masked: all still count
  f.graph->Draw(true);
  const TTavikXyTime& g = *f.graph;
  for (int k = 0; k < 100; ++k) {
    const double px = value(random), py = value(random);
    int32_t best = 0;
    double bestDistance = 1e300;
    for (int32_t i = 0; i < 50; ++i) {
      const double d = std::hypot(double(g.YToYp(y[size_t(i)]) - g.YToYp(py)), double(g.XToXp(x[size_t(i)]) - g.XToXp(px)));
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    EXPECT_EQ(g.XYToTn(1, px, py), best);
  }
}

TEST(XyTimeTransforms, OnePointTraceGivesIndexZero) {
  XyFixture f;
  f.Set("Marker:Operation", "XY");
  f.Header(1, 1, 1);
  f.Points(1, {5}, {5});
  f.graph->Draw(true);
  EXPECT_EQ(f.graph->XYToTn(1, 100, 0), 0);
  EXPECT_EQ(f.graph->XYToTn(2, 100, 0), 0);
}

// A handler that clears the T flag keeps the old buffers: nothing is read
// beyond them.
TEST(XyTimeTransforms, SkippedReallocationNeverReadsPastTheBuffers) {
  XyFixture f;
  f.Set("Marker:Operation", "XY");
  f.Header(1, 4, 4);
  f.graph->OnChangeHeader = [](TTavikXyTime&, int, bool& t, bool&, bool&) { t = false; };
  f.header[0]["TNum"] = "1000";
  f.graph->Change(1, true);
  EXPECT_EQ(f.graph->Trace(1).tNum, 1000);
  EXPECT_EQ(f.graph->Trace(1).Count(), 4);
  std::vector<double> x(1000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = double(i);
  f.Points(1, x, x);
  f.graph->Draw(true);
  EXPECT_EQ(f.graph->XYToTn(1, 1e9, 0), 3);
  EXPECT_DOUBLE_EQ(f.graph->TnToT(1, 999), 0);
}

}  // namespace
}  // namespace tavik::graphs::testing
