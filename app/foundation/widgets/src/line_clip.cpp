#include "widgets/line_clip.h"

#include <algorithm>
#include <cmath>

namespace tavik::ui {

bool ClipLine(const QRect& area, QPoint& start, QPoint& end, bool& cutEnd) {
  double x0 = start.x(), y0 = start.y();
  double dx = double(end.x()) - x0, dy = double(end.y()) - y0;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - area.left(), area.right() - x0, y0 - area.top(), area.bottom() - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  cutEnd = t1 < 1;
  if (t0 > 0) start = QPoint(int(std::lround(x0 + t0 * dx)), int(std::lround(y0 + t0 * dy)));
  if (cutEnd) end = QPoint(int(std::lround(x0 + t1 * dx)), int(std::lround(y0 + t1 * dy)));
  return true;
}

}  // namespace tavik::ui
