#include "readout/readout_layout.h"

#include <algorithm>
#include <array>

#include "tavik/text_helpers.h"

namespace tavik {
namespace {

struct AlignWord {
  const char* word;
  ui::Align align;
};
constexpr std::array<AlignWord, 6> kAlignWords = {{
    {"Client", ui::Align::Client},
    {"None", ui::Align::None},
    {"Top", ui::Align::Top},
    {"Bottom", ui::Align::Bottom},
    {"Left", ui::Align::Left},
    {"Right", ui::Align::Right},
}};

struct CornerWord {
  const char* word;
  LabelCorner corner;
};
constexpr std::array<CornerWord, 4> kCornerWords = {{
    {"TopLeft", LabelCorner::TopLeft},
    {"TopRight", LabelCorner::TopRight},
    {"BottomLeft", LabelCorner::BottomLeft},
    {"BottomRight", LabelCorner::BottomRight},
}};

}  // namespace

std::optional<PartPlacement> PlacePart(const PartLayout& layout, int32_t width, int32_t height) {
  const AlignWord* word = nullptr;
  for (const AlignWord& entry : kAlignWords)
    if (SameText(layout.align, entry.word)) word = &entry;
  if (!word) return std::nullopt;
  PartPlacement placement;
  placement.align = word->align;
  switch (word->align) {
    case ui::Align::Client:
      return placement;
    case ui::Align::None:
      placement.partVisible = false;
      placement.otherVisible = true;
      return placement;
    default:
      break;
  }
  bool vertical = word->align == ui::Align::Top || word->align == ui::Align::Bottom;
  int32_t available = std::max(vertical ? height : width, 0);
  int32_t value = std::max(layout.value, 0);
  if (layout.pixels)
    placement.depth = std::min(value, available);
  else
    placement.depth = int32_t(int64_t(available) * std::min(value, 100) / 100);
  placement.otherVisible = true;
  return placement;
}

LabelCorner CornerFromText(std::string_view text) {
  for (const CornerWord& entry : kCornerWords)
    if (SameText(Trim(text), entry.word)) return entry.corner;
  return LabelCorner::TopLeft;
}

std::string CornerToText(LabelCorner corner) {
  for (const CornerWord& entry : kCornerWords)
    if (entry.corner == corner) return entry.word;
  return "TopLeft";
}

QPoint LabelOrigin(LabelCorner corner, int32_t x, int32_t y, int32_t areaWidth, int32_t areaHeight,
                   int32_t labelWidth, int32_t labelHeight) {
  bool right = corner == LabelCorner::TopRight || corner == LabelCorner::BottomRight;
  bool bottom = corner == LabelCorner::BottomLeft || corner == LabelCorner::BottomRight;
  return QPoint(right ? areaWidth - x - labelWidth : x, bottom ? areaHeight - y - labelHeight : y);
}

}  // namespace tavik
