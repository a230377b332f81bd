#include "graphs/stale_areas.h"

namespace tavik::graphs {

void StaleAreas::Add(const QRect& rect) {
  if (rect.isEmpty()) return;
  size_t kept = 0;
  for (size_t i = 0; i < count_; ++i) {
    if (rects_[i].contains(rect)) return;
    if (!rect.contains(rects_[i])) rects_[kept++] = rects_[i];
  }
  count_ = kept;
  if (count_ == kCapacity) {
    QRect bound = rect;
    for (size_t i = 0; i < count_; ++i) bound |= rects_[i];
    rects_[0] = bound;
    count_ = 1;
    return;
  }
  rects_[count_++] = rect;
}

void StaleAreas::Add(const StaleAreas& other) {
  for (const QRect& rect : other.Rects()) Add(rect);
}

}  // namespace tavik::graphs
