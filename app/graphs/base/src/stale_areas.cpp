#include "graphs/stale_areas.h"

#include <cstdint>

namespace tavik::graphs {

namespace {

int64_t Area(const QRect& r) { return int64_t(r.width()) * r.height(); }

// Two rectangles are copied as one when their bound is hardly larger than
// both together (a column beside its neighbour, overlapping parts).
constexpr int64_t kMergeSlack = 1024;

}  // namespace

void StaleAreas::Add(const QRect& rect) {
  if (rect.isEmpty()) return;
  QRect added = rect;
  size_t kept = 0;
  for (size_t i = 0; i < count_; ++i) {
    const QRect& old = rects_[i];
    if (old.contains(added)) {
      added = old;  // nothing new; the old one moves to the end
      continue;
    }
    QRect bound = old | added;
    if (added.contains(old) || Area(bound) <= Area(old) + Area(added) + kMergeSlack) {
      added = bound;
      continue;
    }
    rects_[kept++] = old;
  }
  count_ = kept;
  if (count_ == kCapacity) {
    QRect bound = added;
    for (size_t i = 0; i < count_; ++i) bound |= rects_[i];
    rects_[0] = bound;
    count_ = 1;
    return;
  }
  rects_[count_++] = added;
}

void StaleAreas::Add(const StaleAreas& other) {
  for (const QRect& rect : other.Rects()) Add(rect);
}

}  // namespace tavik::graphs
