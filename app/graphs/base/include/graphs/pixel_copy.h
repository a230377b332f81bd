#pragma once

// Copying a rectangle between two RGB32 images of a graph (grid, work,
// output and shown pictures) row by row, without allocating.

#include <QImage>
#include <QRect>

namespace tavik::graphs {

// The part of rect that lies in both images is copied from source into
// target at the same place. Target and source are two different images (not
// for use in place).
void CopyPixels(QImage& target, const QImage& source, const QRect& rect);

}  // namespace tavik::graphs
