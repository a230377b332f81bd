#include "tavik/color_names.h"

#include "tavik/text_helpers.h"

namespace tavik {

std::string ColorNameToIdent(std::string_view name) {
  std::string upper(Trim(name));
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (!upper.empty() && upper[0] >= 'A' && upper[0] <= 'Z') return "cl" + upper;
  return std::string(name);
}

std::string ColorIdentToName(std::string_view ident) {
  if (ident.substr(0, 2) == "cl") return std::string(ident.substr(2));
  return std::string(ident);
}

}  // namespace tavik
