#include "graphs/marker_mouse.h"

namespace tavik::graphs {

void MarkerMouse::EnsureActive() {
  if (hooks_.activeMarker() == 0) graph_.SetMenuValue("Marker1", "On");
}

void MarkerMouse::Down(MouseButton button, bool modifiers, int x, int y) {
  if (!hooks_.hasData()) return;
  if (markedPoints_.Editing()) {
    markedPoints_.Press(x, y);
    return;
  }
  if (modifiers || button == MouseButton::Middle) return;
  EnsureActive();
  if (button == MouseButton::Left) {
    Move(true, x, y);
    graph_.UpdateMenu();
    return;
  }
  graph_.SetMenuValue("Marker:DeltaMarker", hooks_.deltaMarker() ? "Off" : "On");
  hooks_.drawMarker();
}

void MarkerMouse::Move(bool leftOnly, int x, int y) {
  if (!hooks_.hasData()) return;
  if (markedPoints_.Editing()) {
    markedPoints_.Drag(x, y);
    return;
  }
  if (!leftOnly) return;
  EnsureActive();
  if (hooks_.activeMarker() != 0) hooks_.drag(x, y);
}

void MarkerMouse::Up(int x, int y) {
  if (!hooks_.hasData()) return;
  if (markedPoints_.Editing()) {
    markedPoints_.Release(x, y);
    return;
  }
  EnsureActive();
  if (hooks_.released) hooks_.released();
  graph_.UpdateMenu();
}

void MarkerMouse::DoubleClick() {
  if (!hooks_.hasData()) return;
  if (markedPoints_.Editing()) {
    markedPoints_.DoubleClick();
    return;
  }
  EnsureActive();
  graph_.SetMenuValue("Marker:ResetDelta", "");
  graph_.UpdateMenu();
}

bool MarkerMouse::Route(QEvent* event) {
  return RoutePlotMouse(event, {[this](MouseButton b, bool m, int x, int y) { Down(b, m, x, y); },
                                [this](bool leftOnly, int x, int y) { Move(leftOnly, x, y); },
                                [this](int x, int y) { Up(x, y); }, [this] { DoubleClick(); }});
}

}  // namespace tavik::graphs
