// A full redraw of the spectrogram against a plain rendering of the same
// frames: each value through the step rule floor((value - YStart) / YScale *
// 100) limited to 0 .. 99, the colour ramp built from its rule, the
// background colour where a point is masked, ZGap lines a frame from the
// bottom up.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "color_fixture.h"
#include "tavik/number_format.h"

namespace tavik::graphs {
namespace {

namespace redraw_reference {

// Dark blue through cyan, green and yellow to red, from the ramp's rule.
std::vector<QRgb> Ramp() {
  std::vector<QRgb> ramp;
  int red = 0, green = 0, blue = 200;
  for (int i = 0; i < 100; ++i) {
    ramp.push_back(qRgb(red, green, blue));
    red += (i >= 43 && i <= 67) ? 8 : 0;
    green += (i >= 6 && i <= 30) ? 8 : (i >= 68 && i <= 92) ? -8 : 0;
    blue -= (i >= 31 && i <= 55) ? 8 : 0;
  }
  return ramp;
}

int Step(double value, double yStart, double yScale) {
  const double steps = std::floor((value - yStart) / yScale * 100);
  if (std::isnan(steps) || steps < 0) return 0;
  return steps > 99 ? 99 : int(steps);
}

// Frames of plain data, of values on and a few floating-point steps either
// side of the step boundaries, where (value - YStart) * (100 / YScale) may
// round into the other step, and of the odd values.
struct Frames {
  Frames(int columns, int rows, double yStart, double yScale) : columns(columns) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> plain(yStart - yScale, yStart + 2 * yScale);
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e300, yStart};
    for (int z = 0; z < rows; ++z)
      for (int c = 0; c < columns; ++c) {
        double v = plain(random);
        if (z % 3 == 1) {
          v = yStart + (c / 9) * yScale / 100;
          for (int k = c % 9 - 4; k < 0; ++k) v = std::nextafter(v, -HUGE_VAL);
          for (int k = c % 9 - 4; k > 0; --k) v = std::nextafter(v, HUGE_VAL);
        } else if (z % 3 == 2 && c < int(std::size(odd))) {
          v = odd[c];
        }
        max.push_back(v);
        min.push_back(v - yScale / 3);
        mask.push_back(random() % 5 == 0 ? int32_t(random() % 3) : 0);
      }
  }
  size_t At(int z, int c) const { return size_t(z) * size_t(columns) + size_t(c); }
  int columns;
  std::vector<double> max, min;
  std::vector<int32_t> mask;
};

}  // namespace redraw_reference

struct RedrawCase {
  double yStart, yScale;
  int zGap;
  const char* compression;
};

TEST(ColorRedrawTest, ImageIsThePlainRenderingOfTheFrames) {
  const RedrawCase cases[] = {
      {-100, 100, 1, "Max"}, {-120.5, 97.3, 3, "Min"}, {5, -20, 2, "Max"}, {0, 1e-3, 1, "Max"}};
  const std::vector<QRgb> ramp = redraw_reference::Ramp();
  const int width = 100, height = 60;
  for (const RedrawCase& rc : cases) {
    SCOPED_TRACE(tavik::FloatToStr(rc.yStart) + " " + tavik::FloatToStr(rc.yScale) + " ZGap " +
                 std::to_string(rc.zGap) + " " + rc.compression);
    const redraw_reference::Frames frames(width, height, rc.yStart, rc.yScale);
    testing::ColorFixture f(width, height);
    f.graph->OnGetPointsWithMask = [&frames](TTavikColor&, PointFetch& fetch, double&, int& ret) {
      ret = 0;
      if (fetch.pointNum == 1) return;  // a time stamp
      for (int c = fetch.p0; c <= fetch.p1; ++c) {
        const size_t at = frames.At(-fetch.z, c);
        fetch.dataMax[c] = frames.max[at];
        fetch.dataMin[c] = frames.min[at];
        fetch.mask[c] = frames.mask[at];
      }
    };
    f.Header(width, height);
    f.header["YStart"] = tavik::FloatToStr(rc.yStart);
    f.header["YScale"] = tavik::FloatToStr(rc.yScale);
    f.graph->Open();
    f.graph->SetMenuValue("ZGap", std::to_string(rc.zGap));
    f.graph->SetMenuValue("Compression", rc.compression);

    const QImage& indexes = f.graph->ImageBitmap();
    const QImage& shown = f.graph->ShowBitmap();
    ASSERT_EQ(indexes.width(), width);
    ASSERT_EQ(indexes.height(), height);
    const QImage* screen = f.graph->PaintBoxGraph()->Canvas().Image();
    ASSERT_NE(screen, nullptr);
    // The shown Y range is the header's, so step q shows ramp entry q (a
    // falling scale is not shown as a range: only its indexes are checked).
    const bool colours = rc.yScale > 0;
    const bool min = std::string(rc.compression) == "Min";
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int z = (height - 1 - y) / rc.zGap;  // frame -z, ZGap lines each from the bottom
        const size_t at = frames.At(z, x);
        const double value = min ? frames.min[at] : frames.max[at];
        const int step = redraw_reference::Step(value, rc.yStart, rc.yScale);
        const int index = frames.mask[at] != 0 ? 10 : 11 + step;
        const QRgb colour = frames.mask[at] != 0 ? qRgb(0, 0, 1) : ramp[size_t(step)];
        if (indexes.pixelIndex(x, y) != index ||
            (colours && (shown.pixel(x, y) != colour || screen->pixel(x, y) != colour))) {
          if (++wrong <= 5)
            ADD_FAILURE() << "pixel " << x << "," << y << " value " << value << ": index "
                          << indexes.pixelIndex(x, y) << ", " << index << " expected; " << std::hex
                          << shown.pixel(x, y) << " shown, " << screen->pixel(x, y) << " on screen, " << colour
                          << " expected";
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace tavik::graphs
