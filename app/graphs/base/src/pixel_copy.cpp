#include "graphs/pixel_copy.h"

#include <cstring>

namespace tavik::graphs {

void CopyPixels(QImage& target, const QImage& source, const QRect& rect) {
  QRect area = rect.intersected(target.rect()).intersected(source.rect());
  if (area.isEmpty()) return;
  const size_t bytes = size_t(area.width()) * 4;
  const qsizetype offset = qsizetype(area.left()) * 4;
  const qsizetype toLine = target.bytesPerLine(), fromLine = source.bytesPerLine();
  uchar* to = target.bits() + area.top() * toLine + offset;
  const uchar* from = source.constBits() + area.top() * fromLine + offset;
  for (int y = area.top(); y <= area.bottom(); ++y, to += toLine, from += fromLine) std::memcpy(to, from, bytes);
}

}  // namespace tavik::graphs
