#include "graphs/marker_sprites.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <cstring>
#include <vector>

namespace tavik::graphs {
namespace {

struct SpriteShape {
  const char* name;
  QColor color;
  // Triangle corners relative to the top-left corner of the 32 x 32 cell.
  QPoint a, b, c;
};

// The graphs whose sprites these are.
const char* const kPrefixes[] = {"TAVIKWAVE", "TAVIKCOLOR", "TAVIKXYTIME"};

// Markers: a triangle whose tip is the centre; arrows point out of the plot.
const SpriteShape kShapes[] = {
    {"MKR", QColor(255, 0, 0), {16, 16}, {10, 4}, {22, 4}},
    {"MKRD", QColor(0, 255, 255), {16, 16}, {10, 4}, {22, 4}},
    {"MKRT", QColor(255, 0, 0), {16, 6}, {10, 18}, {22, 18}},
    {"MKRB", QColor(255, 0, 0), {16, 26}, {10, 14}, {22, 14}},
    {"MKRL", QColor(255, 0, 0), {6, 16}, {18, 10}, {18, 22}},
    {"MKRR", QColor(255, 0, 0), {26, 16}, {14, 10}, {14, 22}},
    {"MKRTL", QColor(255, 0, 0), {6, 6}, {20, 10}, {10, 20}},
    {"MKRBL", QColor(255, 0, 0), {6, 26}, {20, 22}, {10, 12}},
    {"MKRTR", QColor(255, 0, 0), {26, 6}, {12, 10}, {22, 20}},
    {"MKRBR", QColor(255, 0, 0), {26, 26}, {12, 22}, {22, 12}},
    {"MKPT0", QColor(255, 255, 255), {16, 12}, {12, 20}, {20, 20}},
    {"MKPT1", QColor(255, 128, 0), {16, 12}, {12, 20}, {20, 20}},
};

// Outlined markers: a closed outline of the colour with a black rim
// outside it, and a small mark of the colour around the centre pixel, which
// stays transparent. Corners relative to the centre.
struct OutlineShape {
  const char* name;
  QColor color;
  std::vector<QPoint> corners;
};

const OutlineShape kOutlines[] = {
    // A square 13 pixels wide.
    {"TAVIKTIMEMKR", QColor(255, 0, 255), {{-6, -6}, {6, -6}, {6, 6}, {-6, 6}}},
    // A diamond 15 pixels across.
    {"TAVIKTIMEMKRD", QColor(0, 255, 255), {{0, -7}, {7, 0}, {0, 7}, {-7, 0}}},
};

void DrawOutline(QImage& target, const OutlineShape& shape, QPoint centre) {
  QPolygon outline;
  for (QPoint corner : shape.corners) outline << centre + corner;
  QPainter painter(&target);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, 3));
  painter.drawPolygon(outline);
  painter.setPen(QPen(shape.color, 1));
  painter.drawPolygon(outline);
  painter.end();
  for (QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
    const QPoint p = centre + d;
    if (target.rect().contains(p)) target.setPixel(p, shape.color.rgb());
  }
}

}  // namespace

void DrawSprite(QImage& target, std::string_view name, QPoint centre) {
  if (target.isNull()) return;
  for (const OutlineShape& shape : kOutlines)
    if (name == shape.name) {
      DrawOutline(target, shape, centre);
      return;
    }
  std::string_view suffix;
  for (std::string_view prefix : kPrefixes)
    if (name.substr(0, prefix.size()) == prefix) suffix = name.substr(prefix.size());
  for (const SpriteShape& shape : kShapes) {
    if (suffix.empty() || suffix != shape.name) continue;
    QPoint origin = centre - QPoint(kSpriteSize / 2, kSpriteSize / 2);
    QPainter painter(&target);
    painter.setPen(shape.color);
    painter.setBrush(shape.color);
    painter.drawPolygon(QPolygon({origin + shape.a, origin + shape.b, origin + shape.c}));
    return;
  }
}

ActiveSprite ActiveMarkerSprite(std::string_view prefix, QPoint position, int width, int height) {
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
    name = vertical("MKRTL", "MKRBL", "MKRL");
  } else if (x > width) {
    x = width - 5;
    name = vertical("MKRTR", "MKRBR", "MKRR");
  } else {
    name = vertical("MKRT", "MKRB", "MKR");
  }
  return {std::string(prefix) + name, QPoint(x, y)};
}

}  // namespace tavik::graphs
