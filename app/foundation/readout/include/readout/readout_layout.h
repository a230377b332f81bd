#pragma once

// Placement rules of a readout: how a part (label area, grid) shares its
// parent with the other part (client panel, console), and where a label lies
// for its corner and offsets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QPoint>

#include "widgets/control.h"

namespace tavik {

// A layout as set by a script: align text, value, and whether the value is
// pixels (else percent).
struct PartLayout {
  std::string align = "Client";
  int32_t value = 100;
  bool pixels = false;
};

// What the layout makes of the part: its dock, its depth (height for top and
// bottom, width for left and right), and which of the two is shown.
struct PartPlacement {
  ui::Align align = ui::Align::Client;
  int32_t depth = 0;
  bool partVisible = true;
  bool otherVisible = false;
};

// The placement for a parent client area of width x height; empty when the
// align text is none of "Client", "None", "Top", "Bottom", "Left", "Right".
std::optional<PartPlacement> PlacePart(const PartLayout& layout, int32_t width, int32_t height);

enum class LabelCorner { TopLeft, TopRight, BottomLeft, BottomRight };

// "TopRight", "BottomLeft", "BottomRight" (any case); anything else TopLeft.
LabelCorner CornerFromText(std::string_view text);
std::string CornerToText(LabelCorner corner);

// The top left of a label so that its named corner lies x pixels from the
// area's left (right) edge and y pixels from its top (bottom) edge.
QPoint LabelOrigin(LabelCorner corner, int32_t x, int32_t y, int32_t areaWidth, int32_t areaHeight,
                   int32_t labelWidth, int32_t labelHeight);

}  // namespace tavik
