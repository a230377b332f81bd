#pragma once

// The titles of a graph's two marker readouts, from the readout types that
// the marker texts come with: type1 "" (no readout), "1", "2", or a delta
// such as "1-R"; type2 "" (none), "R" (the reference) or a marker.

#include <string>
#include <string_view>

namespace tavik::graphs {

struct ReadoutTitles {
  std::string deltaTitle;   // " D" (a capital delta in the "Symbol" font) or empty
  std::string markerTitle;  // type1 + ": " for a delta, " Marker: ", or empty
  std::string title2;       // " Ref: ", " Marker: " or empty
};

ReadoutTitles MakeReadoutTitles(std::string_view type1, std::string_view type2);

}  // namespace tavik::graphs
