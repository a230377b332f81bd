/*
 * Works out the rectangles of a menu page from its size: the title block on top, then
 * kMenuKeyCount keys of fixed height below it. Value box, radio row and caption are placed
 * relative to their key.
 */
#include "menu/menu_layout.h"

#include <cmath>

namespace tavik {

MenuLayout ComputeMenuLayout(int width, int height, int entryHeight, int cancelHeight) {
  MenuLayout layout;
  layout.title = {0, 0, width, kMenuTitleHeight};
  layout.titleLabel = {4, 2, width - 8, kMenuTitleHeight / 2 - 2};
  layout.cancelLabel = {4, kMenuTitleHeight - 2 - cancelHeight, width - 8, cancelHeight};
  // One gap lies above each key. It stays a fraction and is rounded per key, so rounding errors do
  // not add up down the page.
  const double gap =
      (static_cast<double>(height) - kMenuTitleHeight - kMenuKeyCount * kMenuKeyHeight) / kMenuKeyCount;
  int cellAboveBottom = kMenuTitleHeight;
  for (int i = 1; i <= kMenuKeyCount; ++i) {
    const int top = static_cast<int>(std::floor((i - 1) * (gap + kMenuKeyHeight) + gap + kMenuTitleHeight));
    const Rect key = {0, top, width, kMenuKeyHeight};
    layout.key[i] = key;
    layout.separator[i] = {0, cellAboveBottom, width, top - cellAboveBottom};
    cellAboveBottom = key.Bottom();
    layout.valueBox[i] = {key.left + 4, key.Bottom() - 2 - entryHeight, key.width - 8, entryHeight};
    const Rect box = layout.valueBox[i];
    layout.valueLabel[i] = {box.left + 3, box.top + 3, box.width - 6, box.height - 6};
    // This comes to entryHeight - 2, so the row starts two below the top of the value box and ends
    // level with it.
    const int radioHeight = layout.valueLabel[i].height + 4;
    layout.radioRow[i] = {key.left + 4, key.Bottom() - 2 - radioHeight, key.width - 8, radioHeight};
    layout.caption[i] = {key.left + 4, key.top + 2, key.width - 8, kMenuKeyHeight - 4};
  }
  layout.entryLeft = 4;
  layout.entryWidth = width - 8;
  layout.knobLeft = width - 4 - layout.knobWidth;
  return layout;
}

}  // namespace tavik
