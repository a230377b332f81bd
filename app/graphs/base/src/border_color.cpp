#include "graphs/border_color.h"

#include <utility>

namespace tavik::graphs {
namespace {

// The frame colours by name (0xBBGGRR).
const std::pair<const char*, ui::TColor> kBorderColors[] = {
    {"Aqua", 0xFFFF00},   {"Black", 0x000000},  {"Blue", 0xFF0000},   {"DkGray", 0x808080},
    {"Fuchsia", 0xFF00FF}, {"Gray", 0x808080},  {"Green", 0x008000},  {"Lime", 0x00FF00},
    {"LtGray", 0xC0C0C0}, {"Maroon", 0x000080}, {"Navy", 0x800000},   {"Olive", 0x008080},
    {"Purple", 0x800080}, {"Red", 0x0000FF},    {"Silver", 0xC0C0C0}, {"Teal", 0x808000},
    {"White", 0xFFFFFF},  {"Yellow", 0x00FFFF}};

}  // namespace

void ApplyBorderColor(ui::TShape& frame, std::string_view item) {
  for (const auto& [name, color] : kBorderColors)
    if (item == name) {
      frame.pen.color = color;
      frame.Show();
      frame.Refresh();
      return;
    }
  frame.Hide();
}

}  // namespace tavik::graphs
