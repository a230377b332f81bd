#include "graphs/color_schema.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tavik/rounding.h"
#include "tavik/text_helpers.h"
#include "widgets/app_palette.h"

namespace tavik::graphs {
namespace {

constexpr std::array<ColorScheme, 7> kSchemes{{
    {"Temperature", 12, 121, false, false},
    {"Spectral", 32, 121, true, false},
    {"Gray", 165, 74, false, false},
    {"Binary Cyan", 239, 1, false, false},
    {"Blanked Spectral", 32, 121, true, true},
    {"Blanked Temperature", 12, 121, false, true},
    {"Blanked Binary Cyan", 239, 1, false, true},
}};
constexpr size_t kOfferedSchemes = 4;

}  // namespace

std::span<const ColorScheme> TColorSchema::Schemes() { return kSchemes; }

std::string TColorSchema::ItemsText() {
  std::string items;
  for (size_t i = 0; i < kOfferedSchemes; ++i) {
    if (i) items += ',';
    items += kSchemes[i].name;
  }
  return items;
}

void TColorSchema::SetMinimum(int v) {
  v = std::clamp(v, 0, 99);
  minPercent_ = v;
  if (v >= maxPercent_) maxPercent_ = v + 1;
}

void TColorSchema::SetMaximum(int v) {
  v = std::clamp(v, 1, 100);
  maxPercent_ = v;
  if (minPercent_ >= v) minPercent_ = v - 1;
}

void TColorSchema::BuildScale(ui::TColor background, std::span<uint8_t> table, int n) const {
  Build(background, table, n, minPercent_, maxPercent_);
}

void TColorSchema::BuildFullScale(ui::TColor background, std::span<uint8_t> table, int n) const {
  Build(background, table, n, 0, 100);
}

void TColorSchema::Build(ui::TColor background, std::span<uint8_t> table, int n, int minPercent,
                         int maxPercent) const {
  const ColorScheme* scheme = nullptr;
  for (const ColorScheme& s : kSchemes)
    if (name_ == s.name) scheme = &s;
  if (!scheme || n < 0 || table.size() < static_cast<size_t>(n) + 1) return;
  uint8_t empty = background == 0 ? ui::kPaletteBlack : ui::kPaletteWhite;
  std::fill(table.begin(), table.begin() + n + 1, empty);
  int scale = scheme->blanked ? n - 1 : n;
  int lo = RoundHalfEven(static_cast<long double>(scale) * minPercent / 100);
  int hi = RoundHalfEven(static_cast<long double>(scale) * maxPercent / 100) - 1;
  auto colour = [&](int s) {
    return uint8_t(scheme->falling ? scheme->first + scheme->steps - 1 - s : scheme->first + s);
  };
  if (!scheme->blanked) {
    uint8_t top = uint8_t(scheme->falling ? scheme->first : scheme->first + scheme->steps - 1);
    for (int i = std::max(0, hi + 2); i <= n; ++i) table[i] = top;
  }
  for (int i = std::max(lo, -1); i <= hi && i + 1 <= n; ++i) {
    double f = double(i - lo) / double(hi + 1 - lo);
    int s = std::clamp(static_cast<int>(std::floor(scheme->steps * f + 1e-12)), 0, scheme->steps - 1);
    table[i + 1] = colour(s);
  }
}

}  // namespace tavik::graphs
