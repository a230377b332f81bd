#pragma once

// Which settings a view form copies from one spectrogram graph to the other
// and under which key: those of the waveform view (markers, X start and
// marker X with the same X extent and start, the Y scale and the fixed Y
// edge with the same Y extent and start), and the Z start and the markers'
// frames between graphs with the same number of frames.

#include <vector>

#include "forms/graph_view_form.h"

namespace tavik::graphs {

std::vector<LinkRow> ColorLinkRows();

}  // namespace tavik::graphs
