/*
 * Checks names and escapes texts before they are placed in an engine command.
 */
#include "matlab/engine_text.h"

#include <cctype>
#include <cstring>

namespace matlab {

bool IsVariableName(const char* name) {
  // An empty name fails here too, its first character being the terminator and no letter.
  if (name == nullptr || !std::isalpha(static_cast<unsigned char>(name[0])) || std::strlen(name) > 63) return false;
  for (const char* c = name; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_') return false;
  return true;
}

std::string EscapeQuotes(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

}  // namespace matlab
