#include "graphs/marker_sprites.h"

#include <QPainter>
#include <QPolygon>

#include <cstring>

namespace tavik::graphs {
namespace {

struct SpriteShape {
  const char* name;
  QColor color;
  // Triangle corners relative to the top-left corner of the 32 x 32 cell.
  QPoint a, b, c;
};

// Markers: a triangle whose tip is the centre; arrows point out of the plot.
const SpriteShape kShapes[] = {
    {"TAVIKWAVEMKR", QColor(255, 0, 0), {16, 16}, {10, 4}, {22, 4}},
    {"TAVIKWAVEMKRD", QColor(0, 255, 255), {16, 16}, {10, 4}, {22, 4}},
    {"TAVIKWAVEMKRT", QColor(255, 0, 0), {16, 6}, {10, 18}, {22, 18}},
    {"TAVIKWAVEMKRB", QColor(255, 0, 0), {16, 26}, {10, 14}, {22, 14}},
    {"TAVIKWAVEMKRL", QColor(255, 0, 0), {6, 16}, {18, 10}, {18, 22}},
    {"TAVIKWAVEMKRR", QColor(255, 0, 0), {26, 16}, {14, 10}, {14, 22}},
    {"TAVIKWAVEMKRTL", QColor(255, 0, 0), {6, 6}, {20, 10}, {10, 20}},
    {"TAVIKWAVEMKRBL", QColor(255, 0, 0), {6, 26}, {20, 22}, {10, 12}},
    {"TAVIKWAVEMKRTR", QColor(255, 0, 0), {26, 6}, {12, 10}, {22, 20}},
    {"TAVIKWAVEMKRBR", QColor(255, 0, 0), {26, 26}, {12, 22}, {22, 12}},
    {"TAVIKWAVEMKPT0", QColor(255, 255, 255), {16, 12}, {12, 20}, {20, 20}},
    {"TAVIKWAVEMKPT1", QColor(255, 128, 0), {16, 12}, {12, 20}, {20, 20}},
};

}  // namespace

void DrawSprite(QImage& target, std::string_view name, QPoint centre) {
  if (target.isNull()) return;
  for (const SpriteShape& shape : kShapes) {
    if (name != shape.name) continue;
    QPoint origin = centre - QPoint(kSpriteSize / 2, kSpriteSize / 2);
    QPainter painter(&target);
    painter.setPen(shape.color);
    painter.setBrush(shape.color);
    painter.drawPolygon(QPolygon({origin + shape.a, origin + shape.b, origin + shape.c}));
    return;
  }
}

ActiveSprite ActiveMarkerSprite(QPoint position, int width, int height) {
  int x = position.x(), y = position.y();
  // Which of the three vertical cases: beyond the top, beyond the bottom, inside.
  auto vertical = [&](const char* top, const char* bottom, const char* inside) {
    if (y < 0) {
      y = 5;
      return top;
    }
    if (y > height - 1) {
      y = height - 6;
      return bottom;
    }
    return inside;
  };
  const char* name;
  if (x < 0) {
    x = 5;
    name = vertical("TAVIKWAVEMKRTL", "TAVIKWAVEMKRBL", "TAVIKWAVEMKRL");
  } else if (x > width) {
    x = width - 5;
    name = vertical("TAVIKWAVEMKRTR", "TAVIKWAVEMKRBR", "TAVIKWAVEMKRR");
  } else {
    name = vertical("TAVIKWAVEMKRT", "TAVIKWAVEMKRB", "TAVIKWAVEMKR");
  }
  return {name, QPoint(x, y)};
}

}  // namespace tavik::graphs
