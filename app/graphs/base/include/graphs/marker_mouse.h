#pragma once

// The mouse on a graph's plot for its markers and marked points, as the
// waveform and XY-time graphs have it. Nothing happens while the graph has
// no data. In marked-point edit mode every event goes to the marked-point
// list. Otherwise (buttons alone, without Shift, Ctrl or Alt): the left
// button turns marker 1 on when no marker is active and drags the active
// marker; the right button toggles the delta marker; the release and a
// double click (which resets the delta at the active marker) update the menu.

#include <functional>

#include "graphs/graph_base.h"
#include "graphs/marked_points.h"
#include "graphs/plot_mouse.h"

class QEvent;

namespace tavik::graphs {

class MarkerMouse {
 public:
  struct Hooks {
    std::function<bool()> hasData;
    std::function<int()> activeMarker;
    std::function<bool()> deltaMarker;
    std::function<void()> drawMarker;
    // Places the active marker for a left drag to plot pixel (x, y).
    std::function<void(int x, int y)> drag;
    // Runs at a release in normal mode before the menu update (may be empty).
    std::function<void()> released;
  };

  MarkerMouse(TTavikGraph& graph, MarkedPointList& markedPoints) : graph_(graph), markedPoints_(markedPoints) {}
  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  void Down(MouseButton button, bool modifiers, int x, int y);
  void Move(bool leftOnly, int x, int y);
  void Up(int x, int y);
  void DoubleClick();
  // Calls the handler of a Qt mouse event; true when it was one.
  bool Route(QEvent* event);

 private:
  void EnsureActive();

  TTavikGraph& graph_;
  MarkedPointList& markedPoints_;
  Hooks hooks_;
};

}  // namespace tavik::graphs
