#include "graphs/pixel_copy.h"

#include <cstring>

namespace tavik::graphs {
namespace {

constexpr int kNarrow = 8;

}  // namespace

void CopyPixels(QImage& target, const QImage& source, const QRect& rect) {
  QRect area = rect.intersected(target.rect()).intersected(source.rect());
  if (area.isEmpty()) return;
  const size_t bytes = size_t(area.width()) * 4;
  const qsizetype offset = qsizetype(area.left()) * 4;
  const qsizetype toLine = target.bytesPerLine(), fromLine = source.bytesPerLine();
  uchar* to = target.bits() + area.top() * toLine + offset;
  const uchar* from = source.constBits() + area.top() * fromLine + offset;
  if (area.width() <= kNarrow) {
    // A few columns: copied in place, cheaper than a call per row.
    const int width = area.width();
    for (int y = area.top(); y <= area.bottom(); ++y, to += toLine, from += fromLine)
      for (int x = 0; x < width; ++x) reinterpret_cast<QRgb*>(to)[x] = reinterpret_cast<const QRgb*>(from)[x];
    return;
  }
  for (int y = area.top(); y <= area.bottom(); ++y, to += toLine, from += fromLine) std::memcpy(to, from, bytes);
}

}  // namespace tavik::graphs
