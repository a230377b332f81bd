#pragma once

// The delta reference of a graph's markers, axis by axis ("T", "X", "Y"):
// taken from the active marker, or swapped with it, each change echoed as
// an engineering text.

#include <initializer_list>

#include "graphs/graph_base.h"

namespace tavik::graphs {

struct ReferenceAxis {
  const char* axis;  // "X": the keys "Marker:DeltaX", "Marker<a>:X", "Marker:X"
  double& reference;
  double& marker;
};

// reference := marker for each axis, echoed under "Marker:Delta<axis>".
void TakeReference(TTavikGraph& graph, std::initializer_list<ReferenceAxis> axes);

// Swaps reference and marker for each axis, echoing "Marker:Delta<axis>",
// "Marker<a>:<axis>" and "Marker:<axis>" (empty) after each swap.
void SwapWithReference(TTavikGraph& graph, int a, std::initializer_list<ReferenceAxis> axes);

}  // namespace tavik::graphs
