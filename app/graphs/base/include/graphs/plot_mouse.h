#pragma once

// The mouse on a graph's plot: Qt's mouse events turned into the four
// handler calls every graph has (press with the button and whether Shift,
// Ctrl or Alt is held; move with whether the left button alone is down;
// release; double click), x and y in plot pixels.

#include <functional>

class QEvent;

namespace tavik::graphs {

enum class MouseButton { Left, Right, Middle };

struct PlotMouseHandlers {
  std::function<void(MouseButton button, bool modifiers, int x, int y)> down;
  std::function<void(bool leftOnly, int x, int y)> move;
  std::function<void(int x, int y)> up;
  std::function<void()> doubleClick;
};

// Calls the handler of a mouse event; true when it was one.
bool RoutePlotMouse(QEvent* event, const PlotMouseHandlers& handlers);

}  // namespace tavik::graphs
