#include "menu/menu_glue.h"

namespace tavik {

std::string MenuGluePrefix(const std::string& objectExpression) {
  const size_t dot = objectExpression.rfind('.');
  return dot == std::string::npos ? objectExpression : objectExpression.substr(dot + 1);
}

std::vector<std::string> MenuGlueLines(const std::string& prefix, const std::string& object) {
  return {
      "import meassys",
      "def " + prefix + "SetMenuValue(cmdName, cmdValue):",
      "  return " + object + ".OnSetMenuValue(cmdName, cmdValue)",
      "def " + prefix + "GetMenuValue(cmdName):",
      "  return " + object + ".OnGetMenuValue(cmdName)",
      "def " + prefix + "PageChanging(oldPage, newPage):",
      "  " + object + ".OnPageChanging(oldPage, newPage)",
      "def " + prefix + "PageChange(oldPage, newPage):",
      "  " + object + ".OnPageChange(oldPage, newPage)",
  };
}

}  // namespace tavik
