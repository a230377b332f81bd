#pragma once

// How a readout grid cell is drawn: its background, and its text either in
// one colour or in pieces whose colours change at given character positions.

#include <cstdint>
#include <string>
#include <vector>

#include <QRect>

#include "widgets/canvas.h"
#include "widgets/colors.h"

namespace tavik {

// From a 1-based character position on (negative: counted from the end, −1
// being the last character) the text has this colour.
struct ColorChange {
  int32_t position = 0;
  ui::TColor color = ui::clBlack;
};

// Fills the cell with the background and writes the text 2 pixels in from
// its top left in the canvas font with the text colour; the colour changes
// take effect in list order (a position before the current one counts as the
// current one). The canvas's brush and font colour are left as they were.
void PaintCell(ui::TCanvas& canvas, const QRect& cell, const std::string& text, ui::TColor background,
               ui::TColor textColor, const std::vector<ColorChange>& changes);

}  // namespace tavik
