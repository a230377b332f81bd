#include "graphs/graph_colors.h"

#include <array>

#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

using namespace tavik::ui;

constexpr std::array<BackgroundScheme, 2> kSchemes{{
    {"Black", clBlack, clYellow, clLime, clGray, RGB(0, 64, 64), clTeal, clWhite},
    {"White", clWhite, clLime, clMaroon, clSilver, RGB(0, 192, 192), clTeal, clBlack},
}};

}  // namespace

const BackgroundScheme& BlackBackground() { return kSchemes[0]; }
const BackgroundScheme& WhiteBackground() { return kSchemes[1]; }

const BackgroundScheme& SchemeOfBackground(ui::TColor background) {
  return background == clWhite ? kSchemes[1] : kSchemes[0];
}

std::optional<BackgroundScheme> SchemeByName(std::string_view name) {
  for (const BackgroundScheme& scheme : kSchemes)
    if (SameText(name, scheme.name)) return scheme;
  return std::nullopt;
}

}  // namespace tavik::graphs
