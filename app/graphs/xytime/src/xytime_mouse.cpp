// TTavikXyTime: the marked points (their places, icons and erasing) and the
// mouse on the plot: markers and the delta reference in normal mode, the
// marked points in edit mode.

#include <algorithm>

#include "graphs/marker_sprites.h"
#include "graphs/tavik_xytime.h"
#include "tavik/eng_format.h"

namespace tavik::graphs {
namespace {

int Truncated(double v) { return static_cast<int>(std::clamp(v, -2e9, 2e9)); }

// The icon's top edge stays at -16 for a point above the plot.
QPoint IconCentre(QPoint p) { return QPoint(p.x(), std::max(p.y(), 0)); }

}  // namespace

QPoint TTavikXyTime::MarkedPointPixel(const MarkedPoint& point) const {
  int x = 0, y = 0;
  if (point.scalingModeX == 0)
    x = XToXp(point.x);
  else if (point.scalingModeX == 1)
    x = Truncated(PlotWidth() * point.x);
  if (point.scalingModeY == 0)
    y = YToYp(point.y);
  else if (point.scalingModeY == 1)
    y = Truncated(PlotHeight() * point.y);
  return QPoint(x, y);
}

std::pair<double, double> TTavikXyTime::MarkedPointValue(const MarkedPoint& point, int x, int y) const {
  double vx = 0, vy = 0;
  if (point.scalingModeX == 0)
    vx = XpToX(x);
  else if (point.scalingModeX == 1 && PlotWidth() != 0)
    vx = double(x) / PlotWidth();
  if (point.scalingModeY == 0)
    vy = YpToY(y);
  else if (point.scalingModeY == 1 && PlotHeight() != 0)
    vy = double(y) / PlotHeight();
  return {vx, vy};
}

void TTavikXyTime::DrawMarkedPoints() {
  for (const MarkedPoint& point : markedPoints_.Points())
    if (point.valid == 1)
      DrawIcon(point.sprite != 0 ? "TAVIKXYTIMEMKPT1" : "TAVIKXYTIMEMKPT0", IconCentre(MarkedPointPixel(point)));
  paintBoxGraph_->Refresh();
}

void TTavikXyTime::EraseMarkedPoint(const MarkedPoint& point) {
  if (point.valid != 1) return;
  const QPoint c = IconCentre(MarkedPointPixel(point));
  RestoreFromWork(QRect(c.x() - kSpriteSize / 2, c.y() - kSpriteSize / 2, kSpriteSize, kSpriteSize));
  paintBoxGraph_->Refresh();
}

void TTavikXyTime::BindMarkedPoints() {
  markedPoints_.SetHooks({
      [this](const std::string& key, std::string& value) { return StoreMenuValue(key, value); },
      [this](const MarkedPoint& point) { EraseMarkedPoint(point); },
      [this] { DrawMarkedPoints(); },
      nullptr,
      [this](const MarkedPoint& point) { return MarkedPointPixel(point); },
      [this](const MarkedPoint& point, int x, int y) { return MarkedPointValue(point, x, y); },
      [this](int x, int y) {
        if (OnMarkedPointsAdd) OnMarkedPointsAdd(*this, XpToX(x), YpToY(y));
      },
      [this](int index, double x, double y) {
        if (OnMarkedPointsChange) OnMarkedPointsChange(*this, index, x, y);
      },
  });
}

void TTavikXyTime::BindMouse() {
  mouse_.SetHooks({
      [this] { return traces_[0].tNum != 0; },
      [this] { return activeMarker_; },
      [this] { return deltaMarker_; },
      [this] { DrawMarker(); },
      [this](int x, int y) {
        // The nearest point of the active marker's trace: by X in XY mode,
        // by pixel distance otherwise.
        const int t = markerTrace_[size_t(activeMarker_ - 1)];
        SetMenuValue("Marker:T", FloatToEng(TnToT(t, XYToTn(t, XpToX(x), YpToY(y)))));
      },
      nullptr,
  });
}

bool TTavikXyTime::eventFilter(QObject* watched, QEvent* event) {
  if (watched != paintBoxGraph_) return TTavikGraph::eventFilter(watched, event);
  return mouse_.Route(event);
}

}  // namespace tavik::graphs
