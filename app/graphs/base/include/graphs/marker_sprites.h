#pragma once

// The 32 x 32 marker sprites of the graphs by their resource names: a
// graph's prefix ("TAVIKWAVE", "TAVIKCOLOR") followed by "MKR" (active
// marker), "MKRD" (the other marker), the edge arrows "MKRT" ... "MKRBR" and
// the marked points "MKPT0", "MKPT1"; the time graph's "TAVIKTIMEMKR" (a
// magenta square) and "TAVIKTIMEMKRD" (an aqua diamond).

#include <QImage>
#include <QPoint>
#include <string>
#include <string_view>

namespace tavik::graphs {

inline constexpr int kSpriteSize = 32;

// Draws the sprite centred on centre (top-left corner at centre - 16).
// An unknown name draws nothing.
void DrawSprite(QImage& target, std::string_view name, QPoint centre);

// The sprite name (after the graph's prefix) of the active marker at (x, y)
// of a plot of width × height and the place it is drawn: inside, or an arrow
// at the edge it lies beyond.
struct ActiveSprite {
  std::string name;
  QPoint position;
};
ActiveSprite ActiveMarkerSprite(std::string_view prefix, QPoint position, int width, int height);

}  // namespace tavik::graphs
