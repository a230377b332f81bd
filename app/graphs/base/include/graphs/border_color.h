#pragma once

// The frame around a graph's plot, set by "BorderColor".

#include <string_view>

#include "widgets/controls.h"

namespace tavik::graphs {

// The items of "BorderColor".
inline constexpr const char* kBorderColorItems =
    "None,Aqua,Black,Blue,DkGray,Fuchsia,Gray,Green,Lime,LtGray,Maroon,Navy,Olive,Purple,Red,"
    "Silver,Teal,White,Yellow";

// A named colour shows the frame in it; "None" (or any other name) hides
// the frame and leaves its colour.
void ApplyBorderColor(ui::TShape& frame, std::string_view item);

}  // namespace tavik::graphs
