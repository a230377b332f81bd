#include "graphs/marked_points.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "graphs/reasons.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

const char* const kSuffixes[] = {":Add", ":Remove", ":X", ":Y", ":Valid", ":Sprite", ":ScalingModeX", ":ScalingModeY"};

// trunc(v + 0.001) as an int, limited to the int range.
int Mode(double v) { return static_cast<int>(std::clamp(std::trunc(v + 0.001), -2e9, 2e9)); }

}  // namespace

int MarkedPointList::ApplyKey(const std::string& name, const std::string& value, bool& known) {
  const char* suffix = nullptr;
  for (const char* s : kSuffixes)
    if (MatchWildcardIndex(name, std::string("MarkedPt*") + s) >= 0) suffix = s;
  known = suffix != nullptr;
  if (!suffix) return kMenuUnknownKey;
  const int32_t i = MatchWildcardIndex(name.substr(0, name.find(':')), "MarkedPt*");
  std::string stored = value;
  const int r = hooks_.store(name, stored);
  if (r != kMenuDone) return r;
  const int count = static_cast<int>(points_.size());
  const std::string_view what = suffix;
  if (what == ":Add") {
    if (i > count) return kMenuNotAvailable;
    points_.insert(points_.begin() + i, MarkedPoint{});
    hooks_.draw();
    return kMenuDone;
  }
  if (i > count - 1) return kMenuNotAvailable;
  MarkedPoint& point = points_[size_t(i)];
  const double v = static_cast<double>(EngToFloatDef(value, 0));
  if (what == ":Remove") {
    hooks_.erase(point);
    points_.erase(points_.begin() + i);
    if (selected_ >= int(points_.size())) selected_ = -1;
    if (hooks_.removed) hooks_.removed();
    return kMenuDone;
  }
  if (what == ":ScalingModeX" || what == ":ScalingModeY") {
    (what == ":ScalingModeX" ? point.scalingModeX : point.scalingModeY) = Mode(v);
    return kMenuDone;
  }
  if (what == ":X" || what == ":Y") {
    hooks_.erase(point);
    (what == ":X" ? point.x : point.y) = v;
  } else if (what == ":Valid") {
    if (v > 0) {
      point.valid = 1;
    } else {
      hooks_.erase(point);
      point.valid = 0;
    }
  } else {
    const int k = Mode(v);
    if (k != point.sprite) hooks_.erase(point);
    point.sprite = k;
  }
  hooks_.draw();
  return kMenuDone;
}

void MarkedPointList::Press(int x, int y) {
  if (addArmed_) {
    if (hooks_.offer) hooks_.offer(x, y);
    return;
  }
  selected_ = -1;
  long best = 100;
  for (size_t i = 0; i < points_.size(); ++i) {
    const QPoint p = hooks_.pixel(points_[i]);
    const long dx = p.x() - x, dy = p.y() - y;
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      selected_ = static_cast<int>(i);
    }
  }
}

void MarkedPointList::Drag(int x, int y) {
  if (addArmed_ || selected_ < 0 || selected_ >= int(points_.size())) return;
  auto [vx, vy] = hooks_.value(points_[size_t(selected_)], x, y);
  if (hooks_.moved) hooks_.moved(selected_, vx, vy);
}

void MarkedPointList::Release(int x, int y) {
  if (addArmed_) {
    addArmed_ = false;
  } else if (selected_ >= 0) {
    Drag(x, y);
    selected_ = -1;
  }
}

}  // namespace tavik::graphs
