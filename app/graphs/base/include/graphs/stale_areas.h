#pragma once

// The rectangles of a graph's picture that must be brought up to date. A
// graph draws its traces into a work bitmap, copies it into an output bitmap,
// draws markers and readouts over that and shows the output; rather than
// copying the whole picture at every step, it notes which rectangles changed
// (work bitmap parts, overlays drawn on the output, drawing on the shown
// picture itself) and copies only those, each once.

#include <QRect>

#include <array>
#include <span>

namespace tavik::graphs {

class StaleAreas {
 public:
  // Adds a rectangle (an empty one is ignored); the kept rectangles always
  // cover every one added. One that lies inside a kept rectangle adds
  // nothing; one that overlaps or borders a kept one so that their bound is
  // hardly larger than both merges with it; when the list is full,
  // everything merges into one bounding rectangle.
  void Add(const QRect& rect);
  void Add(const StaleAreas& other);
  std::span<const QRect> Rects() const { return {rects_.data(), count_}; }
  bool Empty() const { return count_ == 0; }
  void Clear() { count_ = 0; }

 private:
  static constexpr size_t kCapacity = 16;
  std::array<QRect, kCapacity> rects_;
  size_t count_ = 0;
};

}  // namespace tavik::graphs
