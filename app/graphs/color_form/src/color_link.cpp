#include "graphs/color_link.h"

#include "graphs/tavik_color.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

bool SameX(const TTavikColor& a, const TTavikColor& b) {
  return a.Header().xScale == b.Header().xScale && a.Header().xStart == b.Header().xStart;
}

bool SameY(const TTavikColor& a, const TTavikColor& b) {
  return a.Header().yScale == b.Header().yScale && a.Header().yStart == b.Header().yStart;
}

bool SameZ(const TTavikColor& a, const TTavikColor& b) { return a.Header().zNum == b.Header().zNum; }

// The Y edge named by base is linked when both graphs keep it fixed.
LinkRow YEdge(const char* name, const char* base) {
  auto fixedOnBoth = [base](const TTavikColor& a, const TTavikColor& b) {
    return SameText(a.Settings().Value("Scale:YScale:Base"), base) &&
           SameText(b.Settings().Value("Scale:YScale:Base"), base) && SameY(a, b);
  };
  return {{name}, Between<TTavikColor>(fixedOnBoth), ""};
}

}  // namespace

std::vector<LinkRow> ColorLinkRows() {
  return {
      {{"Marker1", "Marker2", "Marker:DeltaMarker"}, nullptr, ""},
      {{"Scale:XStart"}, Between<TTavikColor>(SameX), ""},
      {{"Marker1:X", "Marker2:X"}, Between<TTavikColor>(SameX), "Link:"},
      {{"Scale:YScale"}, Between<TTavikColor>(SameY), ""},
      YEdge("Scale:YStart", "Start"),
      YEdge("Scale:YCenter", "Center"),
      YEdge("Scale:YStop", "Stop"),
      {{"Scale:ZStart"}, Between<TTavikColor>(SameZ), ""},
      {{"Marker1:Z", "Marker2:Z"}, Between<TTavikColor>(SameZ), "Link:"},
  };
}

}  // namespace tavik::graphs
