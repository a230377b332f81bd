#pragma once

// Geometry of the soft-key menu for a client size: the title cell at the top
// and eight keys of 68 spread evenly below it.

#include <array>

#include "menu/menu_view.h"

namespace tavik {

inline constexpr int kMenuTitleHeight = 46;
inline constexpr int kMenuKeyHeight = 68;

struct MenuLayout {
  Rect title;        // both title bevels
  Rect titleLabel;
  Rect cancelLabel;  // "Cancel - Back"
  // Indexed by key 1 to 8 (element 0 unused).
  std::array<Rect, kMenuKeyCount + 1> key;        // both key frames
  std::array<Rect, kMenuKeyCount + 1> separator;  // grey shape above the key
  std::array<Rect, kMenuKeyCount + 1> valueBox;   // outer and inner bevel
  std::array<Rect, kMenuKeyCount + 1> valueLabel; // inset 3
  std::array<Rect, kMenuKeyCount + 1> radioRow;   // left, top and height of the radio cells
  std::array<Rect, kMenuKeyCount + 1> caption;    // before the page build sizes it
  int entryLeft = 0;
  int entryWidth = 0;
  int knobLeft = 0;
  int knobWidth = 15;
  int knobHeight = 30;
};

// The layout for a client area; entryHeight is the entry field's height
// (the value boxes take it), cancelHeight the height of the "Cancel - Back"
// label.
MenuLayout ComputeMenuLayout(int width, int height, int entryHeight, int cancelHeight);

}  // namespace tavik
