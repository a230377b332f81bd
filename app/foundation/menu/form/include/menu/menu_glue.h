#pragma once

// The script functions the menu form generates when it is bound to a script
// object: four functions named by the prefix that forward value reads and
// writes and page changes to the object's methods.

#include <string>
#include <vector>

namespace tavik {

// The part of an object expression after its last "."; the whole
// expression when it has none.
std::string MenuGluePrefix(const std::string& objectExpression);

// "import meassys" and the four functions <prefix>SetMenuValue,
// <prefix>GetMenuValue, <prefix>PageChanging and <prefix>PageChange.
std::vector<std::string> MenuGlueLines(const std::string& prefix, const std::string& object);

}  // namespace tavik
