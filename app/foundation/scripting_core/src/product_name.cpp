#include "scripting/product_name.h"

namespace tavik {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string SpaceProductName(const std::string& name) {
  size_t letters = 0;
  while (letters < name.size() && IsAsciiLetter(name[letters])) ++letters;
  if (letters == 0 || letters == name.size()) return name;
  return name.substr(0, letters) + " " + name.substr(letters);
}

}  // namespace tavik
