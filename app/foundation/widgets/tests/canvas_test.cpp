#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>

#include "widgets/canvas.h"

namespace tavik::ui {
namespace {

// Coordinates from scripts may be anything: drawing stays bounded in time
// and lands only where the image is.
TEST(Canvas, FarAwayCoordinatesDrawOnlyTheVisiblePart) {
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(&image);
  canvas.MoveTo(INT32_MIN, 5);
  canvas.LineTo(INT32_MAX, 5);  // crosses the whole image
  for (int x = 0; x < 20; ++x) EXPECT_EQ(image.pixel(x, 5), qRgb(0, 0, 0)) << x;
  EXPECT_EQ(image.pixel(3, 4), qRgb(255, 255, 255));
  canvas.MoveTo(-1000000000, -1000000000);
  canvas.LineTo(-999999000, 1000000000);  // passes left of the image
  canvas.brush.color = clRed;
  canvas.FillRect(INT32_MIN, 8, INT32_MAX, INT32_MAX);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(image.pixel(x, 9), qRgb(255, 0, 0)) << x;
  canvas.Rectangle(INT32_MIN, INT32_MIN, INT32_MAX, 3);
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));   // inside the brush fill
  EXPECT_EQ(image.pixel(5, 2), qRgb(0, 0, 0));     // the bottom edge, row 2
  canvas.Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  QImage none;
  TCanvas empty(&none);
  empty.LineTo(5, 5);
  empty.FillRect(0, 0, 5, 5);
  EXPECT_EQ(empty.Pixel(0, 0), clNone);
}

}  // namespace
}  // namespace tavik::ui
