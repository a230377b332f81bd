#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A widget that paints one filled rectangle on a black background.
class Swatch : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(10, 10, 20, 20, QColor(255, 128, 0));
  }
};

TEST(QtOffscreen, WidgetRendersIntoRgb32Image) {
  int argc = 1;
  char name[] = "qt_offscreen_tests";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  Swatch swatch;
  swatch.resize(64, 48);
  QImage image(swatch.size(), QImage::Format_RGB32);
  swatch.render(&image);

  EXPECT_EQ(image.pixel(15, 15), qRgb(255, 128, 0));
  EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(30, 30), qRgb(0, 0, 0));  // just outside the rectangle
}

}  // namespace
