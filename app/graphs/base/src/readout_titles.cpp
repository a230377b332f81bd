#include "graphs/readout_titles.h"

namespace tavik::graphs {

ReadoutTitles MakeReadoutTitles(std::string_view type1, std::string_view type2) {
  ReadoutTitles titles;
  if (!type1.empty()) {
    if (type1.find('-') != std::string_view::npos) {
      titles.deltaTitle = " D";
      titles.markerTitle = std::string(type1) + ": ";
    } else {
      titles.markerTitle = " Marker: ";
    }
  }
  if (!type2.empty()) titles.title2 = type2 == "R" ? " Ref: " : " Marker: ";
  return titles;
}

}  // namespace tavik::graphs
