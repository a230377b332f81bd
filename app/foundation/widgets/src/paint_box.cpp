#include "widgets/paint_box.h"

#include <QPaintEvent>
#include <QPainter>

namespace tavik::ui {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent), TControl(this), canvas_(&backing_) {
  Resized();
}

void TPaintBox::Resized() {
  // A new image of the new size in the box's colour, the old picture kept at
  // the top left.
  QImage image(size().expandedTo(QSize(0, 0)), QImage::Format_RGB32);
  if (!image.isNull()) {
    image.fill(ToQColor(Color()));
    if (!backing_.isNull()) QPainter(&image).drawImage(0, 0, backing_);
  }
  backing_ = image;
  canvas_.SetImage(&backing_);
}

void TPaintBox::paintEvent(QPaintEvent* event) {
  paintArea_ = event->rect();
  if (OnPaint) OnPaint();
  paintArea_ = QRect();
  if (!backing_.isNull()) QPainter(this).drawImage(0, 0, backing_);
}

}  // namespace tavik::ui
