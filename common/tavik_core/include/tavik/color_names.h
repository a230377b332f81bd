#pragma once

// Colour names as scripts write them ("Red", "clRed") and as the class
// library's colour identifiers ("clRED").

#include <string>
#include <string_view>

namespace tavik {

// Trimmed and in capitals (a-z only), when that begins with a letter A-Z:
// "cl" followed by it ("navy" -> "clNAVY"); otherwise the text unchanged
// ("$00FF00" stays).
std::string ColorNameToIdent(std::string_view name);

// The text without a leading "cl" (exactly that case); otherwise unchanged.
std::string ColorIdentToName(std::string_view ident);

}  // namespace tavik
