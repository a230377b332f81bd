#include "graphs/color_link.h"

#include "graphs/tavik_color.h"

namespace tavik::graphs {
namespace {

bool SameX(const TTavikColor& a, const TTavikColor& b) {
  return a.Header().xScale == b.Header().xScale && a.Header().xStart == b.Header().xStart;
}

bool SameY(const TTavikColor& a, const TTavikColor& b) {
  return a.Header().yScale == b.Header().yScale && a.Header().yStart == b.Header().yStart;
}

bool SameZ(const TTavikColor& a, const TTavikColor& b) { return a.Header().zNum == b.Header().zNum; }

}  // namespace

std::vector<LinkRow> ColorLinkRows() {
  return {
      {{"Marker1", "Marker2", "Marker:DeltaMarker"}, nullptr, ""},
      {{"Scale:XStart"}, Between<TTavikColor>(SameX), ""},
      {{"Marker1:X", "Marker2:X"}, Between<TTavikColor>(SameX), "Link:"},
      {{"Scale:YScale"}, Between<TTavikColor>(SameY), ""},
      FixedEdgeRow<TTavikColor>("Scale:YStart", "Scale:YScale:Base", "Start", SameY),
      FixedEdgeRow<TTavikColor>("Scale:YCenter", "Scale:YScale:Base", "Center", SameY),
      FixedEdgeRow<TTavikColor>("Scale:YStop", "Scale:YScale:Base", "Stop", SameY),
      {{"Scale:ZStart"}, Between<TTavikColor>(SameZ), ""},
      {{"Marker1:Z", "Marker2:Z"}, Between<TTavikColor>(SameZ), "Link:"},
  };
}

}  // namespace tavik::graphs
