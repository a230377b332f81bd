#pragma once

// The marked points of a graph: an ordered list of points a script places
// through the "MarkedPt<n>:..." keys, each drawn as a sprite, and the mouse
// in marked-point edit mode (a double click offers a new point to the
// script, a press picks the nearest point within 10 pixels, a drag reports
// where it goes). The graph supplies the drawing and the mapping between a
// point and plot pixels.

#include <QPoint>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tavik::graphs {

// One marked point; scaling mode 0 an axis value, 1 a fraction of the plot.
struct MarkedPoint {
  double x = 0, y = 0;
  int valid = 0, scalingModeX = 0, scalingModeY = 0, sprite = 0;
};

class MarkedPointList {
 public:
  struct Hooks {
    // Stores a key's value in the settings (StoreMenuValue).
    std::function<int(const std::string& key, std::string& value)> store;
    // Restores the picture under a valid point's sprite.
    std::function<void(const MarkedPoint& point)> erase;
    // Draws every valid point and shows it.
    std::function<void()> draw;
    // Shows the picture after a point was removed (may be empty).
    std::function<void()> removed;
    // The plot pixel of a point, and the point's values for a plot pixel
    // by its own scaling modes.
    std::function<QPoint(const MarkedPoint& point)> pixel;
    std::function<std::pair<double, double>(const MarkedPoint& point, int x, int y)> value;
    // The edit-mode events: a point offered at a plot pixel, and a point
    // moved (index and its new values).
    std::function<void(int x, int y)> offer;
    std::function<void(int index, double x, double y)> moved;
  };

  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // "MarkedPt<n>:Add", ":Remove", ":X", ":Y", ":Valid", ":Sprite",
  // ":ScalingModeX", ":ScalingModeY" ("MarkedPt" alone is n = 0); the value
  // is stored first. known is false (and the result -100) for other keys.
  int ApplyKey(const std::string& name, const std::string& value, bool& known);

  const std::vector<MarkedPoint>& Points() const { return points_; }
  bool Editing() const { return editing_; }
  void SetEditing(bool on) { editing_ = on; }
  int Selected() const { return selected_; }

  // Edit-mode mouse: a double click arms the offer of a new point; a press
  // offers the point when armed, else picks the nearest point whose squared
  // pixel distance is below 100; a drag reports the picked point; the
  // release ends the offer or reports the picked point a last time.
  void DoubleClick() { addArmed_ = true; }
  void Press(int x, int y);
  void Drag(int x, int y);
  void Release(int x, int y);

 private:
  std::vector<MarkedPoint> points_;
  Hooks hooks_;
  bool editing_ = false, addArmed_ = false;
  int selected_ = -1;
};

}  // namespace tavik::graphs
