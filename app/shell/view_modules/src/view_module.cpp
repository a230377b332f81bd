#include "shell/view_module.h"

namespace tavik {

bool ActsOnFirstGraphOnly(const std::string& key) {
  for (const char* name : {"Scale:AutoYScale", "Marker:SearchMax", "Marker:SearchMin", "Marker:XPeak", "Marker:YPeak"})
    if (SameText(key, name)) return true;
  return false;
}

}  // namespace tavik
