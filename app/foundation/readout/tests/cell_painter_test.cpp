#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "test_application.h"
#include "readout/cell_painter.h"

namespace tavik {
namespace {

// Text pixels by hue: dark grey for black text (antialiased or not), reddish
// for red text. Background is white.
struct Inks {
  int dark = 0;
  int red = 0;
};

Inks CountInks(const QImage& image, int x1, int x2) {
  Inks inks;
  for (int y = 0; y < image.height(); ++y)
    for (int x = x1; x < x2; ++x) {
      QRgb pixel = image.pixel(x, y);
      int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
      if (r - g > 60 && r - b > 60)
        ++inks.red;
      else if (r < 160 && std::abs(r - g) < 16 && std::abs(g - b) < 16) ++inks.dark;
    }
  return inks;
}

class CellPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    image = QImage(120, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    canvas.SetImage(&image);
    canvas.font.name = "DejaVu Sans Mono";
    canvas.font.height = -16;
  }

  // Paints "AB-12" with the changes and returns the x where the red part
  // must begin (2 px in, after the characters before it).
  void Paint(const std::vector<ColorChange>& changes) {
    PaintCell(canvas, cell, "AB-12", ui::clWhite, ui::clBlack, changes);
  }
  int After(const std::string& prefix) { return cell.left() + 2 + canvas.TextWidth(prefix); }

  QImage image;
  ui::TCanvas canvas;
  QRect cell{10, 0, 100, 24};
};

TEST_F(CellPainterTest, FillsOnlyTheCellAndRestoresTheCanvas) {
  canvas.brush.color = ui::clLime;
  canvas.font.color = ui::clAqua;
  Paint({});
  EXPECT_EQ(QColor(image.pixel(9, 5)), QColor(Qt::blue));
  EXPECT_EQ(QColor(image.pixel(10, 0)), QColor(Qt::white));
  EXPECT_EQ(QColor(image.pixel(109, 23)), QColor(Qt::white));
  EXPECT_EQ(QColor(image.pixel(110, 5)), QColor(Qt::blue));
  EXPECT_EQ(QColor(image.pixel(10, 24)), QColor(Qt::blue));
  EXPECT_EQ(canvas.brush.color, ui::clLime);
  EXPECT_EQ(canvas.font.color, ui::clAqua);
  Inks all = CountInks(image, cell.left(), cell.right() + 1);
  EXPECT_GT(all.dark, 20);
  EXPECT_EQ(all.red, 0);
}

TEST_F(CellPainterTest, ColourChangesSplitTheTextAtTheirPositions) {
  struct Case {
    std::vector<ColorChange> changes;
    const char* normalPart;  // the characters before the red begins
  };
  const Case cases[] = {
      {{{3, ui::clRed}}, "AB"},
      {{{-2, ui::clRed}}, "AB-"},
      {{{1, ui::clRed}}, ""},
      // A position before the current one counts as the current one.
      {{{4, ui::clBlack}, {2, ui::clRed}}, "AB-"},
  };
  for (const Case& c : cases) {
    image.fill(Qt::blue);
    Paint(c.changes);
    int split = After(c.normalPart);
    Inks before = CountInks(image, cell.left(), split);
    Inks after = CountInks(image, split, cell.right() + 1);
    EXPECT_EQ(before.red, 0) << c.normalPart;
    if (*c.normalPart) {
      EXPECT_GT(before.dark, 10) << c.normalPart;
    }
    EXPECT_GT(after.red, 10) << c.normalPart;
    EXPECT_EQ(after.dark, 0) << c.normalPart;
  }
}

TEST_F(CellPainterTest, PiecesLineUpLikeTheWholeText) {
  // The pieces written one after another cover the same columns as the text
  // written at once.
  Paint({});
  QImage whole = image.copy();
  image.fill(Qt::blue);
  Paint({{3, ui::clBlack}, {5, ui::clBlack}});
  auto inkColumns = [](const QImage& picture) {
    std::vector<bool> columns(size_t(picture.width()));
    for (int x = 0; x < picture.width(); ++x)
      for (int y = 0; y < picture.height(); ++y)
        if (qRed(picture.pixel(x, y)) < 128 && qBlue(picture.pixel(x, y)) < 128) columns[size_t(x)] = true;
    return columns;
  };
  EXPECT_EQ(inkColumns(image), inkColumns(whole));
}

}  // namespace
}  // namespace tavik
