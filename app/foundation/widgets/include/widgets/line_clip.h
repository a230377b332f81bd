#pragma once

// Cutting a line to a rectangle before its pixels are walked, so that lines
// with far-away coordinates cost no more than the part that can be seen.

#include <QPoint>
#include <QRect>

namespace tavik::ui {

// Cuts the line from start to end to the area (Liang-Barsky). False when
// nothing of it lies inside. The cut points are rounded to pixels; cutEnd
// tells that the end point was moved (so it must be drawn). A line with both
// points inside the area comes back unchanged.
bool ClipLine(const QRect& area, QPoint& start, QPoint& end, bool& cutEnd);

}  // namespace tavik::ui
