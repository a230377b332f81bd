#include "widgets/knob_picture.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace tavik::ui {

QImage KnobPicture(int width, int height, QRgb background) {
  QImage picture(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  picture.fill(background);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const double size = std::min(width, height) - 2.0;
  const QRectF dial((width - size) / 2.0, (height - size) / 2.0, size, size);
  QRadialGradient shade(dial.center() - QPointF(size / 6, size / 6), size / 1.5);
  shade.setColorAt(0, QColor(224, 224, 224));
  shade.setColorAt(1, QColor(96, 96, 96));
  painter.setPen(QPen(QColor(32, 32, 32), std::max(1.0, size / 24)));
  painter.setBrush(shade);
  painter.drawEllipse(dial);
  // The grip ring and the mark at the top.
  const double ring = size * 0.62;
  painter.setPen(QPen(QColor(64, 64, 64), std::max(1.0, size / 32)));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QRectF(dial.center() - QPointF(ring / 2, ring / 2), QSizeF(ring, ring)));
  painter.setPen(QPen(QColor(255, 255, 255), std::max(1.0, size / 16)));
  painter.drawLine(QPointF(dial.center().x(), dial.top() + size * 0.08), QPointF(dial.center().x(), dial.top() + size * 0.3));
  return picture;
}

}  // namespace tavik::ui
