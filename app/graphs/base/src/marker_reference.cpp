#include "graphs/marker_reference.h"

#include <string>
#include <utility>

#include "tavik/eng_format.h"

namespace tavik::graphs {

void TakeReference(TTavikGraph& graph, std::initializer_list<ReferenceAxis> axes) {
  for (const ReferenceAxis& r : axes) {
    r.reference = r.marker;
    graph.SetMenuEntry(std::string("Marker:Delta") + r.axis, FloatToEng(r.reference));
  }
}

void SwapWithReference(TTavikGraph& graph, int a, std::initializer_list<ReferenceAxis> axes) {
  for (const ReferenceAxis& r : axes) {
    std::swap(r.reference, r.marker);
    graph.SetMenuEntry(std::string("Marker:Delta") + r.axis, FloatToEng(r.reference));
    graph.SetMenuEntry("Marker" + std::to_string(a) + ":" + r.axis, FloatToEng(r.marker));
    graph.SetMenuEntry(std::string("Marker:") + r.axis, "");
  }
}

}  // namespace tavik::graphs
