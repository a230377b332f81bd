#include "graphs/pixel_copy.h"

#include <cstring>

namespace tavik::graphs {

void CopyPixels(QImage& target, const QImage& source, const QRect& rect) {
  QRect area = rect.intersected(target.rect()).intersected(source.rect());
  if (area.isEmpty()) return;
  const size_t bytes = size_t(area.width()) * 4;
  const qsizetype offset = qsizetype(area.left()) * 4;
  uchar* to = target.bits() + area.top() * target.bytesPerLine() + offset;
  const uchar* from = source.constBits() + area.top() * source.bytesPerLine() + offset;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    std::memcpy(to, from, bytes);
    to += target.bytesPerLine();
    from += source.bytesPerLine();
  }
}

}  // namespace tavik::graphs
