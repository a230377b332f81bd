#pragma once

// The 32 x 32 marker sprites of the waveform graph by their resource names
// ("TAVIKWAVEMKR", "TAVIKWAVEMKRD", the edge arrows "TAVIKWAVEMKRT" ...
// "TAVIKWAVEMKRBR" and the marked points "TAVIKWAVEMKPT0", "TAVIKWAVEMKPT1").

#include <QImage>
#include <QPoint>
#include <string_view>

namespace tavik::graphs {

inline constexpr int kSpriteSize = 32;

// Draws the sprite centred on centre (top-left corner at centre - 16).
// An unknown name draws nothing.
void DrawSprite(QImage& target, std::string_view name, QPoint centre);

// The sprite name of the active marker at (x, y) of a plot of width × height
// and the place it is drawn: inside, or an arrow at the edge it lies beyond.
struct ActiveSprite {
  const char* name;
  QPoint position;
};
ActiveSprite ActiveMarkerSprite(QPoint position, int width, int height);

}  // namespace tavik::graphs
