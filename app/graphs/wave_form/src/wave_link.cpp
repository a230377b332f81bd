#include "graphs/wave_link.h"

#include "graphs/tavik_wave.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

double XStartWithT(const TTavikWave& graph) {
  const WaveHeader& h = graph.Header();
  return SameText(h.xUnit, "s") ? h.xStart + h.t : h.xStart;
}

bool SameX(const TTavikWave& a, const TTavikWave& b) {
  return a.Header().xScale == b.Header().xScale && XStartWithT(a) == XStartWithT(b);
}

bool SameY(const TTavikWave& a, const TTavikWave& b) {
  return a.Header().yScale == b.Header().yScale && a.Header().yStart == b.Header().yStart;
}

}  // namespace

std::vector<LinkRow> WaveLinkRows() {
  return {
      {{"Marker1", "Marker2", "Marker:DeltaMarker"}, nullptr, ""},
      {{"Scale:XStart"}, Between<TTavikWave>(SameX), ""},
      {{"Marker1:X", "Marker2:X"}, Between<TTavikWave>(SameX), "Link:"},
      {{"Scale:YScale"}, Between<TTavikWave>(SameY), ""},
      FixedEdgeRow<TTavikWave>("Scale:YStart", "Scale:YScale:Base", "Start", SameY),
      FixedEdgeRow<TTavikWave>("Scale:YCenter", "Scale:YScale:Base", "Center", SameY),
      FixedEdgeRow<TTavikWave>("Scale:YStop", "Scale:YScale:Base", "Stop", SameY),
  };
}

}  // namespace tavik::graphs
