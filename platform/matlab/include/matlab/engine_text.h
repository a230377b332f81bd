#pragma once

// Names and texts as the engine's language takes them.

#include <string>

namespace matlab {

// A variable name: a letter, then letters, digits and underscores, at most
// 63 characters.
bool IsVariableName(const char* name);

// The text for the inside of a single-quoted string: every quote doubled.
std::string EscapeQuotes(const std::string& text);

}  // namespace matlab
