#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <utility>

#include "widgets/canvas.h"
#include "widgets/line_clip.h"
#include "qt_app.h"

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

namespace tavik::ui {
namespace {

// The line rule pixel by pixel: the line cut to the image with a pixel to
// spare, then Bresenham's walk from the start point, each pixel checked
// against the image and set on its own; the end point only when the cut
// moved it.
void ReferenceLine(QImage& image, QPoint start, QPoint end, QRgb rgb) {
  bool drawEnd = false;
  if (!ClipLine(image.rect().adjusted(-1, -1, 1, 1), start, end, drawEnd)) return;
  int dx = std::abs(end.x() - start.x()), sx = start.x() < end.x() ? 1 : -1;
  int dy = -std::abs(end.y() - start.y()), sy = start.y() < end.y() ? 1 : -1;
  int error = dx + dy;
  for (QPoint p = start;;) {
    bool atEnd = p == end;
    if (atEnd && !drawEnd) return;
    if (image.rect().contains(p)) image.setPixel(p, rgb);
    if (atEnd) return;
    int twice = 2 * error;
    if (twice >= dy) error += dy, p.rx() += sx;
    if (twice <= dx) error += dx, p.ry() += sy;
  }
}

// Random lines: short ones inside, ones across and along the edges, and ones
// with far-away points; drawn one by one in changing colours, so that the
// order of overdrawn pixels counts too.
TEST(Canvas, LinesFollowThePixelRuleOnRandomLines) {
  std::mt19937 random(20261217);
  auto coordinate = [&](int size) {
    switch (random() % 4) {
      case 0: return int(random() % uint32_t(size));                             // inside
      case 1: return int(random() % 7) - 3 + (random() % 2 ? 0 : size - 1);      // at an edge
      case 2: return int(int64_t(random() % 2000001) - 1000000);                 // well outside
      default: return random() % 2 ? INT32_MAX - int(random() % 5) : INT32_MIN + int(random() % 5);
    }
  };
  for (QSize size : {QSize(37, 23), QSize(500, 200), QSize(1, 9)}) {
    QImage drawn(size, QImage::Format_RGB32), expected(size, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    expected.fill(Qt::white);
    TCanvas canvas(&drawn);
    for (int i = 0; i < 3000; ++i) {
      QPoint a(coordinate(size.width()), coordinate(size.height()));
      QPoint b(coordinate(size.width()), coordinate(size.height()));
      if (i % 3 == 0) b.setY(a.y());  // horizontal and vertical lines have a path of their own
      if (i % 3 == 1) b.setX(a.x());
      canvas.pen.color = TColor(random() & 0xFFFFFF);
      QImage before = drawn.copy();
      canvas.TakeTouched();
      if (i % 2) {
        canvas.MoveTo(a.x(), a.y());
        canvas.LineTo(b.x(), b.y());
      } else {
        canvas.Polyline({a, b});
      }
      ReferenceLine(expected, a, b, ToQColor(canvas.pen.color).rgb());
      ASSERT_EQ(drawn, expected) << size.width() << "x" << size.height() << " line " << i << " from ("
                                 << a.x() << ", " << a.y() << ") to (" << b.x() << ", " << b.y() << ")";
      QRect touched = canvas.TakeTouched();
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
          if (drawn.pixel(x, y) != before.pixel(x, y)) {
            ASSERT_TRUE(touched.contains(x, y)) << "line " << i << " pixel " << x << ", " << y << " touched "
                                                << touched.x() << " " << touched.y() << " " << touched.width()
                                                << " " << touched.height() << " from (" << a.x() << ", " << a.y()
                                                << ") to (" << b.x() << ", " << b.y() << ")";
          }
    }
  }
}

// What every drawing operation reports as drawn covers every pixel it
// changed.
TEST(Canvas, TouchedCoversWhatEachOperationChanged) {
  testing::TestApp();  // fonts for the text
  QImage image(60, 40, QImage::Format_RGB32);
  QImage sprite(8, 8, QImage::Format_RGB32);
  sprite.fill(Qt::blue);
  const std::pair<const char*, std::function<void(TCanvas&)>> operations[] = {
      {"wide line", [](TCanvas& c) { c.pen.width = 5; c.MoveTo(10, 10); c.LineTo(40, 30); }},
      {"dashed line", [](TCanvas& c) { c.pen.style = PenStyle::Dash; c.MoveTo(0, 20); c.LineTo(59, 21); }},
      {"rectangle", [](TCanvas& c) { c.pen.width = 3; c.Rectangle(5, 5, 30, 20); }},
      {"ellipse", [](TCanvas& c) { c.pen.width = 2; c.Ellipse(20, 10, 50, 35); }},
      {"fill", [](TCanvas& c) { c.FillRect(QRect(-5, -5, 20, 12)); }},
      {"frame", [](TCanvas& c) { c.FrameRect(QRect(30, 2, 20, 10)); }},
      {"text", [](TCanvas& c) { c.font.italic = true; c.TextOut(8, 12, "Wxy"); }},
      {"pixel", [](TCanvas& c) { c.SetPixel(59, 39, clRed); }},
      {"image", [&sprite](TCanvas& c) { c.Draw(55, -3, sprite); }},
      {"copy", [](TCanvas& c) { c.CopyRect(QRect(40, 20, 10, 10), c, QRect(0, 0, 10, 10)); }},
  };
  for (const auto& [what, operation] : operations) {
    image.fill(Qt::white);
    TCanvas canvas(&image);
    canvas.brush.color = clLime;
    canvas.pen.color = clRed;
    canvas.SetPixel(1, 1, clBlack);  // something for the copy to move
    canvas.TakeTouched();
    QImage before = image.copy();
    operation(canvas);
    QRect touched = canvas.TakeTouched();
    int changed = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != before.pixel(x, y)) {
          ++changed;
          EXPECT_TRUE(touched.contains(x, y)) << what << " at " << x << ", " << y;
        }
    EXPECT_GT(changed, 0) << what;
    EXPECT_TRUE(canvas.TakeTouched().isNull()) << what << ": taking forgets";
  }
}

}  // namespace
}  // namespace tavik::ui

namespace tavik::ui {
namespace {

// Arcs run counter-clockwise from the ray towards the first point to the
// ray towards the second, on the ellipse Ellipse() would draw.
TEST(Canvas, ArcAndChordRunCounterClockwise) {
  QImage image(41, 41, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(&image);
  canvas.pen.color = clRed;
  // From the right (3 o'clock) to the top (12 o'clock): the upper right quarter.
  canvas.Arc(0, 0, 41, 41, 40, 20, 20, 0);
  auto red = [&](int x, int y) { return image.pixel(x, y) == qRgb(255, 0, 0); };
  auto anyRed = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (red(x, y)) return true;
    return false;
  };
  EXPECT_TRUE(anyRed(25, 0, 41, 15));    // upper right
  EXPECT_FALSE(anyRed(0, 0, 15, 15));    // upper left
  EXPECT_FALSE(anyRed(0, 25, 41, 41));   // lower half
  // Both rays the same way: the whole ellipse.
  image.fill(Qt::white);
  canvas.Arc(0, 0, 41, 41, 40, 20, 40, 20);
  EXPECT_TRUE(anyRed(0, 25, 15, 41));
  EXPECT_TRUE(anyRed(25, 0, 41, 15));
  // A chord from the left (9 o'clock) round the bottom to the right: the lower half, filled.
  image.fill(Qt::white);
  canvas.brush.color = clBlue;
  canvas.Chord(0, 0, 41, 41, 0, 20, 40, 20);
  EXPECT_EQ(image.pixel(20, 30), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(20, 10), qRgb(255, 255, 255));
  // Nothing for an empty rectangle.
  image.fill(Qt::white);
  canvas.Chord(10, 10, 10, 30, 0, 0, 1, 1);
  EXPECT_FALSE(anyRed(0, 0, 41, 41));
}

// A hatch draws its lines in the brush colour; the gaps stay untouched when
// transparent and take the brush colour's complement when opaque.
TEST(Canvas, HatchedBrushesFillGapsOnlyWhenOpaque) {
  QImage image(16, 16, QImage::Format_RGB32);
  TCanvas canvas(&image);
  canvas.pen.style = PenStyle::Clear;
  canvas.brush.color = clRed;
  auto count = [&](QRgb colour) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) n += image.pixel(x, y) == colour;
    return n;
  };
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), cyan = qRgb(0, 255, 255);
  for (BrushStyle style : {BrushStyle::Horizontal, BrushStyle::Vertical, BrushStyle::FDiagonal, BrushStyle::BDiagonal,
                           BrushStyle::Cross, BrushStyle::DiagCross}) {
    SCOPED_TRACE(int(style));
    canvas.brush.style = style;
    image.fill(green);
    canvas.opaqueBackground = false;
    canvas.Rectangle(0, 0, 16, 16);
    EXPECT_GT(count(red), 0);
    EXPECT_GT(count(green), 0);
    EXPECT_EQ(count(red) + count(green), 256);
    const int lines = count(red);
    image.fill(green);
    canvas.opaqueBackground = true;
    canvas.FillRect(0, 0, 16, 16);
    EXPECT_EQ(count(red), lines);
    EXPECT_EQ(count(cyan), 256 - lines);
  }
  // Horizontal hatch: whole rows of the brush colour, none of the columns.
  canvas.brush.style = BrushStyle::Horizontal;
  image.fill(green);
  canvas.opaqueBackground = false;
  canvas.FillRect(0, 0, 16, 16);
  int fullRows = 0;
  for (int y = 0; y < 16; ++y) {
    int n = 0;
    for (int x = 0; x < 16; ++x) n += image.pixel(x, y) == red;
    fullRows += n == 16;
  }
  EXPECT_EQ(fullRows * 16, count(red));
}

// An InsideFrame pen keeps a wide outline inside the bounding rectangle.
TEST(Canvas, InsideFramePenStaysInsideTheEllipseBox) {
  QImage image(40, 40, QImage::Format_RGB32);
  for (PenStyle style : {PenStyle::Solid, PenStyle::InsideFrame}) {
    image.fill(Qt::white);
    TCanvas canvas(&image);
    canvas.brush.style = BrushStyle::Clear;
    canvas.pen.width = 7;
    canvas.pen.style = style;
    canvas.Ellipse(10, 10, 30, 30);
    bool outside = false;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if ((x < 10 || x >= 30 || y < 10 || y >= 30) && image.pixel(x, y) != qRgb(255, 255, 255)) outside = true;
    EXPECT_EQ(outside, style == PenStyle::Solid);
  }
}

}  // namespace
}  // namespace tavik::ui

namespace tavik::ui {
namespace {

// One script of primitives whose painter state could carry over from one to
// the next (an opaque background before dashes and text, brushes before
// arcs, wide pens before fills), with direct pixel writes between them and a
// copy of the image taken halfway.
QImage DrawMixedScript(bool inPass, QImage& halfway) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  QImage sprite(6, 6, QImage::Format_RGB32);
  sprite.fill(Qt::darkGreen);
  TCanvas canvas(&image);
  std::optional<TCanvas::PaintPass> pass;
  if (inPass) pass.emplace(canvas);
  canvas.brush = {clBlue, BrushStyle::Solid};
  canvas.opaqueBackground = true;
  canvas.pen = {clGray, 2, PenStyle::Solid};
  canvas.Ellipse(0, 0, 30, 20);  // leaves an opaque background behind
  canvas.pen = {clRed, 1, PenStyle::Dash};
  canvas.MoveTo(0, 22);
  canvas.LineTo(63, 30);
  canvas.brush = {clYellow, BrushStyle::DiagCross};  // its gaps take the opaque background
  canvas.pen = {clGreen, 3, PenStyle::Solid};
  canvas.Rectangle(20, 5, 50, 25);
  canvas.font.height = -10;
  canvas.TextOut(2, 30, "Ab");
  canvas.pen = {clNavy, 1, PenStyle::Solid};
  canvas.MoveTo(5, 47);
  canvas.LineTo(60, 2);  // straight into the image's rows
  halfway = image;       // shares the buffer until the next write
  canvas.brush = {clFuchsia, BrushStyle::Solid};
  canvas.Chord(30, 20, 62, 46, 62, 33, 30, 33);
  canvas.pen = {clMaroon, 2, PenStyle::DashDot};
  canvas.Arc(0, 10, 40, 46, 40, 28, 20, 10);
  canvas.brush = {clTeal, BrushStyle::Clear};
  canvas.pen = {clPurple, 4, PenStyle::InsideFrame};
  canvas.Ellipse(8, 8, 28, 40);
  canvas.SetPixel(63, 47, clRed);
  canvas.Draw(50, 2, sprite);
  canvas.CopyRect(QRect(40, 30, 12, 12), canvas, QRect(0, 0, 12, 12));
  canvas.pen = {clOlive, 1, PenStyle::Dot};
  canvas.MoveTo(0, 40);
  canvas.LineTo(63, 40);
  pass.reset();
  return image;
}

// A paint pass shares one painter between primitives; the pixels, and a
// copy taken during the pass, are those of drawing without one.
TEST(Canvas, PaintPassDrawsTheSamePixels) {
  testing::TestApp();  // fonts for the text
  QImage halfwayAlone, halfwayInPass;
  const QImage alone = DrawMixedScript(false, halfwayAlone);
  const QImage inPass = DrawMixedScript(true, halfwayInPass);
  int differing = 0, halfwayDiffering = 0;
  for (int y = 0; y < alone.height(); ++y)
    for (int x = 0; x < alone.width(); ++x) {
      differing += alone.pixel(x, y) != inPass.pixel(x, y);
      halfwayDiffering += halfwayAlone.pixel(x, y) != halfwayInPass.pixel(x, y);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(halfwayDiffering, 0);
  EXPECT_NE(halfwayAlone.pixel(45, 40), alone.pixel(45, 40));  // the copy kept its own pixels
}

// The painter of a pass ends with the outermost pass and when the canvas
// changes images, so the image can be painted on elsewhere again.
TEST(Canvas, PaintPassReleasesTheImage) {
  QImage first(10, 10, QImage::Format_RGB32), second(10, 10, QImage::Format_RGB32);
  first.fill(Qt::white);
  second.fill(Qt::white);
  TCanvas canvas(&first);
  canvas.brush.color = clRed;
  {
    TCanvas::PaintPass outer(canvas);
    {
      TCanvas::PaintPass inner(canvas);
      canvas.FillRect(0, 0, 5, 5);
    }
    canvas.FillRect(5, 5, 10, 10);
    canvas.SetImage(&second);
    QPainter other(&first);  // first is free again
    EXPECT_TRUE(other.isActive());
    other.end();
    canvas.FillRect(0, 0, 2, 2);
  }
  QPainter again(&second);
  EXPECT_TRUE(again.isActive());
  EXPECT_EQ(first.pixel(7, 7), qRgb(255, 0, 0));
  EXPECT_EQ(second.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(second.pixel(7, 7), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace tavik::ui
