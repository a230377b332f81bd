#pragma once

// The colours that follow a graph's background (black or white).

#include <optional>
#include <string_view>

#include "widgets/colors.h"

namespace tavik::graphs {

struct BackgroundScheme {
  const char* name;        // "Black" or "White", as the scripts name it
  ui::TColor background;
  ui::TColor trace1;
  ui::TColor trace2;
  ui::TColor grid;         // border and grid lines
  ui::TColor zeroBand;     // fill of an X zero sample wider than a column
  ui::TColor zeroLine;
  ui::TColor font;         // labels and pens drawn over the plot
};

const BackgroundScheme& BlackBackground();
const BackgroundScheme& WhiteBackground();
// The scheme of a background colour: white for 0xFFFFFF, black for any other.
const BackgroundScheme& SchemeOfBackground(ui::TColor background);
// The scheme named by a setting value ("Black", "White", any case).
std::optional<BackgroundScheme> SchemeByName(std::string_view name);

}  // namespace tavik::graphs
