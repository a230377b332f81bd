#pragma once

// The colour texts of measexe's canvas functions: a colour name without its
// "cl" prefix (any case, blanks around it removed), or an integer, decimal
// or hexadecimal after "$", giving the colour value itself.

#include <optional>
#include <string>

#include "widgets/colors.h"

namespace tavik::measexe {

// The colour of a text; nothing when it is neither a name nor an integer.
std::optional<ui::TColor> ReadColorText(const std::string& text);

}  // namespace tavik::measexe
