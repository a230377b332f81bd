#include "graphs/xytime_link.h"

#include "graphs/tavik_xytime.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

bool SameT(const TTavikXyTime& a, const TTavikXyTime& b) {
  for (int t : {1, 2})
    if (a.Trace(t).tScale != b.Trace(t).tScale || a.Trace(t).tStart != b.Trace(t).tStart) return false;
  return true;
}

bool SameX(const TTavikXyTime& a, const TTavikXyTime& b) {
  return a.Axes().xScale == b.Axes().xScale && a.Axes().xStart == b.Axes().xStart;
}

bool SameY(const TTavikXyTime& a, const TTavikXyTime& b) {
  return a.Axes().yScale == b.Axes().yScale && a.Axes().yStart == b.Axes().yStart;
}

}  // namespace

std::vector<LinkRow> XyTimeLinkRows() {
  return {
      {{"Marker1", "Marker2", "Marker:DeltaMarker"}, nullptr, ""},
      {{"Marker1:T", "Marker2:T"}, Between<TTavikXyTime>(SameT), "Link:"},
      {{"Scale:XScale"}, Between<TTavikXyTime>(SameX), ""},
      FixedEdgeRow<TTavikXyTime>("Scale:XStart", "Scale:XScale:Base", "Start", SameX),
      FixedEdgeRow<TTavikXyTime>("Scale:XCenter", "Scale:XScale:Base", "Center", SameX),
      FixedEdgeRow<TTavikXyTime>("Scale:XStop", "Scale:XScale:Base", "Stop", SameX),
      {{"Scale:YScale"}, Between<TTavikXyTime>(SameY), ""},
      FixedEdgeRow<TTavikXyTime>("Scale:YStart", "Scale:YScale:Base", "Start", SameY),
      FixedEdgeRow<TTavikXyTime>("Scale:YCenter", "Scale:YScale:Base", "Center", SameY),
      FixedEdgeRow<TTavikXyTime>("Scale:YStop", "Scale:YScale:Base", "Stop", SameY),
  };
}

}  // namespace tavik::graphs
